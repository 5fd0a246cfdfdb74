#!/usr/bin/env bash
# Installs what is missing, builds rowdesk and runs every test: once as built
# for use, once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# runs each fuzz target (clang's libFuzzer, under both sanitizers) over its
# corpus once.
#
# Debug information is line tables alone (-g1): enough for a backtrace and
# for the sanitizers' reports, at two thirds of the compile time. The test
# programs' own files are compiled with -Og; the code they test keeps its
# build type's optimisation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/configure.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
stage() { echo "== $1 ($(date +%T))"; }

stage "build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWDESK_WERROR=ON -DROWDESK_TESTS=ON -DROWDESK_BENCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DROWDESK_TEST_COMPILE_OPTIONS=-Og
cmake --build build -j"$jobs"
stage "tests"
ctest --test-dir build --output-on-failure -j"$jobs"

stage "sanitizer build"
configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DROWDESK_SANITIZE=ON -DROWDESK_BENCH=OFF \
  -DROWDESK_WERROR=ON "-DCMAKE_CXX_FLAGS_DEBUG=-g1"
cmake --build build-sanitize -j"$jobs"
stage "tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

stage "fuzz build"
CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWDESK_FUZZ=ON \
  -DROWDESK_WERROR=ON -DROWDESK_TESTS=OFF -DROWDESK_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-fuzz -j"$jobs" --target rowdesk_fuzz
stage "fuzz tests"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
stage "done"
