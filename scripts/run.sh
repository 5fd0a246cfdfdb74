#!/usr/bin/env bash
# Installs what is missing, builds rowdesk, makes the sample database (once;
# an existing file is never overwritten) and opens rowdesk on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/configure.sh
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWDESK_TESTS=OFF -DROWDESK_BENCH=OFF
cmake --build build -j"$(nproc)" --target rowdesk make_sample_db
cd build
[ -e db1.sqlite ] || ./tools/make_sample_db db1.sqlite
exec ./app/rowdesk "$@"
