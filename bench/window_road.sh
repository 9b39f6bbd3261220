#!/usr/bin/env bash
# The main road in the real window, against the window's own floor.
#
# Starts, on a virtual display and with fresh HOME and XDG folders, the
# desktop program built with the benchmark's hook (build/release/bench/
# window_road: the same window, page and service as lumaro), whose page runs
# bench/window_road/page.js. Inside the page, that script times from the click
# to the frame that draws the answer: accepting a typed quadratic ("Use
# expression"), keeping a typed working step ("Keep and check step") and, as
# the floor, switching the exploration's lens tab (no service call). It prints
# the median, 95th percentile and longest time of each, and how far the two
# actions lie beyond the floor press by press (the quantiles of each press less
# the floor press of the same turn).
#
#   bench/window_road.sh [path of window_road] [presses of each]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/bench/window_road}
runs=${2:-50}
[ -x "$program" ] || { echo "window_road.sh: build the window benchmark first (./lumaro.sh bench)" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "window_road.sh: the number of presses is a whole number" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$program" "$runs"
fi

home=$(mktemp -d /tmp/lumaro-window-road-XXXXXX)
pid=
finish() {
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((wait = 0; wait < 100; wait++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home" 2>/dev/null || { sleep 0.5; rm -rf "$home" 2>/dev/null || true; }
}
trap finish EXIT
mkdir -p "$home/data" "$home/cache" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
{ echo "window.__lumaroRoadRuns = $runs;"; cat bench/window_road/page.js; } >"$home/page.js"

# English words, which the script looks for on the buttons.
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 LANGUAGE=en_US LC_ALL=C.UTF-8 \
  LUMARO_WINDOW_BENCH_SCRIPT="$home/page.js" "$program" >"$home/out" 2>&1 &
pid=$!

# The script closes the program when it has finished; each press waits about
# half a second for the draft to be saved first.
for ((wait = 0; wait < 600 + runs * 12; wait++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
wait "$pid" 2>/dev/null || true
pid=
# The web view's process writes its last lines as it ends, after the window.
for ((wait = 0; wait < 50; wait++)); do
  grep -qE 'window-road (done|failed)' "$home/out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q 'window-road done' "$home/out" 2>/dev/null; then
  echo "window_road.sh: the page did not finish" >&2
  grep -h 'window-road' "$home/out" | sed 's/.*window-road //' >&2 || true
  grep -v "window-road" "$home/out" | tail -n 20 >&2 || true
  exit 1
fi
grep -h 'window-road' "$home/out" | sed 's/.*window-road //' | grep -v '^done$'
