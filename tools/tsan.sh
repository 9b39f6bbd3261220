#!/usr/bin/env bash
# Builds the threaded test programs with ThreadSanitizer (build/tsan) and runs
# them: the desktop runtime's tests on a virtual display and the service's in
# shards, one per processor given. Not part of CI: the libraries built again
# with ThreadSanitizer take about half an hour on three processors, and its
# programs run several times slower than the other builds'.
#
#   tools/tsan.sh [SHARDS, default 3]
#   taskset -c 0-2 tools/tsan.sh 3
#
# Exits non-zero when a test fails or ThreadSanitizer reports a race; each
# program's output is in build/tsan/tsan-*.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shards=${1:-3}
[[ $shards =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [SHARDS]" >&2; exit 2; }
cd "$root"

# ThreadSanitizer comes through the compiler's flags alone: the build's own
# sanitizer option is for AddressSanitizer and UndefinedBehaviorSanitizer,
# which cannot be combined with it, and mimalloc would hide the allocations.
if [ ! -f build/tsan/build.ninja ]; then
  cmake -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DLUMARO_SANITIZE=OFF -DLUMARO_USE_MIMALLOC=OFF \
    -DLUMARO_TESTS=ON -DLUMARO_BENCH=OFF >/dev/null
fi
cmake --build build/tsan --target desktop_tests app_tests

# A test that forks a child which starts threads of its own (the kill tests)
# is outside what ThreadSanitizer follows: it is let run, not stopped.
export TSAN_OPTIONS="halt_on_error=0 die_after_fork=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export LUMARO_CASES="$root/tests/cases"
failed=0
xvfb-run -a build/tsan/tests/desktop_tests --gtest_brief=1 >build/tsan/tsan-desktop.log 2>&1 || failed=1
pids=()
for ((shard = 0; shard < shards; shard++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard build/tsan/tests/app_tests --gtest_brief=1 \
    >"build/tsan/tsan-app-$shard.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

races=$(cat build/tsan/tsan-*.log | grep -c "WARNING: ThreadSanitizer" || true)
echo "tsan: $races race report(s); the logs are build/tsan/tsan-*.log"
[ "$failed" -eq 0 ] && [ "$races" -eq 0 ]
