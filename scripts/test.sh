#!/usr/bin/env bash
# Installs what is missing, builds rowdesk and runs every test: once as built
# for use, once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# runs each fuzz target (clang's libFuzzer, under both sanitizers) over its
# corpus once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWDESK_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DROWDESK_SANITIZE=ON -DROWDESK_BENCH=OFF \
  -DROWDESK_WERROR=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWDESK_FUZZ=ON \
  -DROWDESK_WERROR=ON -DROWDESK_TESTS=OFF -DROWDESK_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target rowdesk_fuzz
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
