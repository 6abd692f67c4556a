#!/usr/bin/env bash
# RunAgainstProcess.sh SIMTERMINAL TESTS: starts the simulated terminal as its
# own program on a free loopback port and runs the wire-only part of the
# terminal object's contract against it.
set -euo pipefail
sim="$1"
tests="$2"
out="$(mktemp)"
"$sim" --address 127.0.0.1 --port 0 --profile bw --users 3 --logs 5 >"$out" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
  grep -q '^listening on ' "$out" && break
  sleep 0.1
done
address="$(sed -n 's/^listening on //p' "$out")"
if [ -z "$address" ]; then
  echo "simterminal did not start" >&2
  exit 1
fi
report="$(mktemp)"
VELORA_SIMTERMINAL="$address" "$tests" --gtest_filter='Simulator/Portable.*/process' | tee "$report"
# Every case ran (none skipped): the program really was the terminal.
grep -q '^\[  PASSED  \] 5 tests' "$report" && ! grep -q 'SKIPPED' "$report"
status=$?
rm -f "$report"
exit $status
