#!/usr/bin/env bash
# Times CI as a 2-core CI machine runs it: `.ci/run` (./lumaro.sh test) on a
# clean clone of the current commit, with the build limited to 2 jobs, the
# whole run kept to 2 CPUs and, unless told otherwise, ccache off, so nothing
# built earlier helps.
#
#   tools/ci-time.sh [CPU list for taskset, default "0,1"] [--cached]
#
# --cached keeps ccache on, as a CI run on the machine that just built the
# change meets it (the script's builds share the cache across clones).
# Prints the wall-clock time and the CPU time (user + system) of the whole run,
# then where the time went: set-up, the build up to the test bridge, the front
# end's tests (the rest of the build runs beside them), what was left of the
# build after them, the build's compile time by kind of source (summed over
# both jobs) and each CTest test.
# The run's own output goes to ci-time.log in the clone's parent folder, which
# is kept when the run fails; when it passes, the clone goes and the log and
# the build's .ninja_log stay beside it (the folder's name with .log and
# .ninja_log), for the per-file times of the front end and of the build.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cpus=0,1
cached=0
for argument in "$@"; do
  case "$argument" in
    --cached) cached=1 ;;
    *) cpus=$argument ;;
  esac
done
work=$(mktemp -d /tmp/lumaro-ci-time-XXXXXX)
clone="$work/lumaro"
git clone --quiet --no-hardlinks "$source_dir" "$clone"
git -C "$clone" checkout --quiet "$(git -C "$source_dir" rev-parse HEAD)"

export CMAKE_BUILD_PARALLEL_LEVEL=2
[ "$cached" -eq 1 ] || export CCACHE_DISABLE=1
start=$(date +%s)
status=0
# Each line of the run's output is stamped with the seconds since the start.
(cd "$clone" && taskset -c "$cpus" .ci/run) 2>&1 |
  while IFS= read -r line; do printf '%d %s\n' $(($(date +%s) - start)) "$line"; done >"$work/ci-time.log" ||
  status=$?
end=$(date +%s)
# `times` has to run in this shell: inside $(...) it would report the
# subshell's children, none.
times >"$work/times"
cpu=$(tail -n1 "$work/times")
wall=$((end - start))
printf 'ci-time: .ci/run on a clean clone, 2 build jobs on CPUs %s%s: %d min %02d s wall; CPU (user, system) %s; load %s\n' \
  "$cpus" "$([ "$cached" -eq 1 ] && echo ', ccache on')" $((wall / 60)) $((wall % 60)) "$cpu" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"

# Where the time went, from the stamped log and the build's own log.
node - "$work/ci-time.log" "$clone/build/dev/.ninja_log" "$wall" <<'EOF' || true
const fs = require("fs");
const [logFile, ninjaLog, wall] = process.argv.slice(2);
const lines = fs.readFileSync(logFile, "utf8").split("\n").filter(Boolean).map((l) => {
  const i = l.indexOf(" ");
  return { at: Number(l.slice(0, i)), text: l.slice(i + 1) };
});
const first = (re) => lines.find((l) => re.test(l.text))?.at;
const minutes = (s) => `${Math.floor(s / 60)} min ${String(Math.round(s % 60)).padStart(2, "0")} s`;
const buildStart = first(/^\[\d+\/\d+\]/) ?? 0;
const frontStart = first(/RUN\s+v\d/) ?? first(/vitest/i);
const ctestStart = first(/^Test project/);
// The rest of the build (the test programs, the window) goes on beside the
// front end's tests; what is left of it when they end is waited for.
const frontEnd = first(/^lumaro: the front end's tests passed/);
const end = Number(wall);
console.log(`ci-time: set-up (packages, npm ci, configure): ${minutes(buildStart)}`);
if (frontStart !== undefined)
  console.log(`ci-time: build${frontEnd !== undefined ? " up to the test bridge" : ""}: ${minutes(frontStart - buildStart)}`);
if (frontStart !== undefined && frontEnd !== undefined) {
  console.log(`ci-time: front-end tests (Vitest, Chromium), the rest of the build beside them: ${minutes(frontEnd - frontStart)}`);
  if (ctestStart !== undefined) console.log(`ci-time: the rest of the build after them: ${minutes(ctestStart - frontEnd)}`);
} else if (frontStart !== undefined && ctestStart !== undefined) {
  console.log(`ci-time: front-end tests (Vitest, Chromium): ${minutes(ctestStart - frontStart)}`);
}
if (ctestStart !== undefined) console.log(`ci-time: CTest: ${minutes(end - ctestStart)}`);
for (const l of lines) {
  const m = /Test\s+#\d+: (\S+) \.+.*?([\d.]+) sec/.exec(l.text);
  if (m) console.log(`ci-time:   ${m[1]}: ${m[2]} s`);
}
if (fs.existsSync(ninjaLog)) {
  const kinds = new Map();
  for (const row of fs.readFileSync(ninjaLog, "utf8").split("\n").slice(1)) {
    const [s, e, , out] = row.split("\t");
    if (!out) continue;
    const kind = /\.gch$/.test(out) ? "precompiled headers"
      : /\.(a|so)$|\/[^./]+$/.test(out) ? "links and archives"
      : /^tests\//.test(out) ? "test programs' sources"
      : /^(core|app|desktop|tools)\//.test(out) && /\.o$/.test(out) ? `${out.split("/")[0]}/ sources`
      : "generated files and other steps";
    kinds.set(kind, (kinds.get(kind) ?? 0) + (Number(e) - Number(s)) / 1000);
  }
  for (const [kind, seconds] of [...kinds].sort((a, b) => b[1] - a[1]))
    console.log(`ci-time:   build, ${kind}: ${minutes(seconds)} of job time`);
}
EOF
if [ "$status" -ne 0 ]; then
  echo "ci-time: .ci/run failed (status $status); its output is in $work/ci-time.log" >&2
  exit "$status"
fi
mv "$work/ci-time.log" "$work.log"
cp "$clone/build/dev/.ninja_log" "$work.ninja_log" 2>/dev/null || true
rm -rf "$work"
echo "ci-time: the run's output is in $work.log, the build's log in $work.ninja_log"
