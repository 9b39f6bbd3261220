#!/usr/bin/env bash
# Runs a test program N times in a row and stops at the first failing run,
# naming it and keeping its output; a fault that shows once in many runs
# (a race, a heap corruption) is found this way, never in CI.
#
#   tools/repeat-tests.sh N PROGRAM [ARGUMENTS...]
#   tools/repeat-tests.sh 1000 build/rel/tests/desktop_tests --gtest_brief=1
#   taskset -c 0,1 tools/repeat-tests.sh 200 build/tsan/tests/desktop_tests
#
# The output of the failing run is left in repeat-tests.log (or $REPEAT_LOG).
# A run still going after REPEAT_TIMEOUT seconds (default 900) is a hang: it
# is ended and counts as failed.
set -u

if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 N PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
runs=$1
shift
log=${REPEAT_LOG:-repeat-tests.log}

for ((run = 1; run <= runs; run++)); do
  timeout --kill-after=30 "${REPEAT_TIMEOUT:-900}" "$@" >"$log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    if [ $status -eq 124 ]; then why="still running after ${REPEAT_TIMEOUT:-900} s"; else why="exit status $status"; fi
    echo "run $run of $runs failed ($why); its output is in $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  if ((run % 50 == 0)); then echo "$run runs passed"; fi
done
rm -f "$log"
echo "all $runs runs passed"
