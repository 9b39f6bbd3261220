#!/usr/bin/env bash
# Times CI as a 2-core CI machine runs it: `.ci/run` (./lumaro.sh test) on a
# clean clone of the current commit, with the build limited to 2 jobs, the
# whole run kept to 2 CPUs and ccache off, so nothing built earlier helps.
#
#   tools/ci-time.sh [CPU list for taskset, default "0,1"]
#
# Prints the wall-clock time and the CPU time (user + system) of the whole run;
# the run's own output goes to ci-time.log in the clone's parent folder, which
# is kept when the run fails.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
work=$(mktemp -d /tmp/lumaro-ci-time-XXXXXX)
clone="$work/lumaro"
git clone --quiet --no-hardlinks "$source_dir" "$clone"
git -C "$clone" checkout --quiet "$(git -C "$source_dir" rev-parse HEAD)"

export CMAKE_BUILD_PARALLEL_LEVEL=2 CCACHE_DISABLE=1
start=$(date +%s)
status=0
# bash's `times` reports the CPU time of the finished children of this shell.
(cd "$clone" && taskset -c "$cpus" .ci/run) >"$work/ci-time.log" 2>&1 || status=$?
end=$(date +%s)
# `times` has to run in this shell: inside $(...) it would report the
# subshell's children, none.
times >"$work/times"
cpu=$(tail -n1 "$work/times")
wall=$((end - start))
printf 'ci-time: .ci/run on a clean clone, 2 build jobs on CPUs %s: %d min %02d s wall; CPU (user, system) %s\n' \
  "$cpus" $((wall / 60)) $((wall % 60)) "$cpu"
if [ "$status" -ne 0 ]; then
  echo "ci-time: .ci/run failed (status $status); its output is in $work/ci-time.log" >&2
  exit "$status"
fi
rm -rf "$work"
