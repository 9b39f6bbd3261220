#!/usr/bin/env bash
# Runs a side-by-side benchmark under callgrind, which counts the instructions
# of every timed call on both sides, the Python peer included: the figures a
# machine whose processor counters perf cannot read (`perf stat -e
# instructions true` answers "<not supported>") can still compare, whatever
# else runs on it and whichever cores the two sides get. The times printed
# beside them are callgrind's, many times the real ones.
#   bench/instructions.sh build/release/bench/data_stats_bench --benchmark_filter=NONE --rounds=1
#   bench/instructions.sh build/release/bench/probability_bench --peer-only --rounds=1 --models=15
#   bench/instructions.sh build/release/bench/write_page_bench \
#       --benchmark_filter='^BM_WritePageOfLines/(25|50|100)/' --benchmark_min_time=0
# --benchmark_min_time=0 runs each Google Benchmark case once: the Google
# Benchmark of the packages (1.7.1) takes the minimum time in seconds only,
# not as a count of iterations ("1x").
set -euo pipefail
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
out=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-instructions-XXXXXX")
trap 'rm -rf "$out"' EXIT
LUMARO_CALLGRIND_OUT="$out/callgrind" valgrind -q --tool=callgrind --trace-children=yes --dump-before=getppid \
  --callgrind-out-file="$out/callgrind.%p" "$@"
