#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes one target, or each in turn, for the
# given number of seconds, starting from its corpus in tests/fuzz/corpus:
#
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh value_text 120
#   scripts/fuzz.sh all SECONDS        every target, SECONDS each
#
# One fuzzing process runs at a time. It keeps going past a crash or a slow
# input, so one known fault does not end the run. What it finds (new inputs,
# crash-*, timeout-*, oom-* and leak-* files) goes to
# build-fuzz/findings/TARGET/, never into the repository's corpus: copy an
# input worth keeping into tests/fuzz/corpus/TARGET/ by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(connection_string value_text field_text number_text date_edit_text cell_text command_line form_reader)
usage() {
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
  echo "targets: ${targets[*]}" >&2
  exit 2
}
[ $# -eq 2 ] || usage
[[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage
seconds="$2"
if [ "$1" = all ]; then
  chosen=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $1 "* ]] || usage
  chosen=("$1")
fi

scripts/install-deps.sh
jobs="${JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DROWDESK_FUZZ=ON -DROWDESK_WERROR=ON -DROWDESK_TESTS=OFF -DROWDESK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target rowdesk_fuzz

export QT_QPA_PLATFORM=offscreen
summary=()
for target in "${chosen[@]}"; do
  findings="build-fuzz/findings/$target"
  mkdir -p "$findings/corpus"
  log="$findings/fuzz.log"
  echo "== fuzzing $target for $seconds s (findings in $findings)"
  # -fork=1: one worker process that is restarted after a crash or a slow
  # input; new inputs are merged into the first corpus folder only.
  status=0
  "build-fuzz/tests/fuzz/rowdesk_fuzz_$target" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" \
    "$findings/corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
  # An empty crash file is what the fork mode leaves when the time is up while
  # a worker runs; it is no finding.
  faults="$(find "$findings" -maxdepth 1 -type f -size +0 \
    \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' -o -name 'slow-unit-*' \) |
    wc -l)"
  echo "   last status: ${last:-none} (exit $status)"
  echo "   fault inputs in $findings: $faults"
  executions="${last%%:*}"
  summary+=("$target: ${executions#\#} executions, $faults fault inputs")
done
echo "== summary"
printf '   %s\n' "${summary[@]}"
