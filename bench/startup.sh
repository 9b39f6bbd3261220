#!/usr/bin/env bash
# Start-up time of the desktop program: from exec to the page's first answered
# `startup_status`, and from exec to the notebook interface's first answered
# `list_notebooks` (the notebook list on screen), the medians of 10 runs on a
# virtual display, each with fresh HOME and XDG folders (so every run also
# creates its notebook store).
#
#   bench/startup.sh [path of lumaro] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/desktop/lumaro}
[ -x "$program" ] || program=build/dev/desktop/lumaro
runs=${2:-10}
[ -x "$program" ] || { echo "startup.sh: build the program first (./lumaro.sh bench)" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$program" "$runs"
fi

times=()
lists=()
for ((i = 1; i <= runs; i++)); do
  home=$(mktemp -d /tmp/lumaro-startup-XXXXXX)
  mkdir -p "$home/data" "$home/cache" "$home/config" "$home/runtime"
  chmod 700 "$home/runtime"
  trace="$home/trace"
  start=$(date +%s%3N)
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/runtime" LUMARO_STARTUP_TRACE="$trace" "$program" >/dev/null 2>&1 &
  pid=$!
  for ((wait = 0; wait < 1200; wait++)); do
    [ -s "$trace" ] && grep -q ' list$' "$trace" && break
    sleep 0.05
  done
  if [ -s "$trace" ]; then
    answered=$(grep -v ' list' "$trace" | head -n1 | cut -d' ' -f1)
    [ -n "$answered" ] && times+=($((answered - start)))
    listed=$(grep ' list$' "$trace" | head -n1 | cut -d' ' -f1)
    if [ -n "$listed" ]; then lists+=($((listed - start))); else echo "startup.sh: run $i: no notebook list" >&2; fi
  else
    echo "startup.sh: run $i: no answer within 60 s" >&2
  fi
  kill -TERM "$pid" 2>/dev/null || true
  for ((wait = 0; wait < 100; wait++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The web view's helper processes may still be writing their caches.
  rm -rf "$home" 2>/dev/null || { sleep 0.5; rm -rf "$home" 2>/dev/null || true; }
done

[ ${#times[@]} -gt 0 ] || { echo "startup.sh: no run answered" >&2; exit 1; }

report() {
  local what=$1
  shift
  local sorted count median
  sorted=($(printf '%s\n' "$@" | sort -n))
  count=${#sorted[@]}
  if ((count % 2)); then
    median=${sorted[$((count / 2))]}
  else
    median=$(((sorted[count / 2 - 1] + sorted[count / 2]) / 2))
  fi
  echo "startup to $what: median ${median} ms over ${count} runs (min ${sorted[0]}, max ${sorted[count - 1]}) [$program]"
}
report "first startup_status answer" "${times[@]}"
[ ${#lists[@]} -gt 0 ] && report "the notebook list (first list_notebooks answer)" "${lists[@]}"
exit 0
