#!/usr/bin/env bash
# Start-up time of the desktop program, against the floor no shell can beat.
#
# Each run starts, on a virtual display and with fresh HOME and XDG folders (so
# every run also creates its notebook store), first the floor (a bare GTK
# window with an empty WebKit view, bench/startup_floor) and then lumaro, and
# reads the phases both note in their start-up trace, as milliseconds from
# exec: the process started (main entered), the window shown, the page loaded,
# the store open (lumaro only) and the page's first answer (lumaro: the first
# `startup_status` answered; the floor: its page's first message). It prints
# the median of each phase over the runs and lumaro's share beyond the floor.
#
# For lumaro it also waits for the notebook interface's first answered
# `list_notebooks` (the notebook list on screen) and prints its median, the
# ratio of the list to the first answer (the median of each run's ratio, both
# figures from the same start), and when the page asked for each: the gap
# from the first answer to the list request is the page's, the gap from the
# request to its answer the native side's.
#
#   bench/startup.sh [path of lumaro] [runs] [path of the floor]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/desktop/lumaro}
[ -x "$program" ] || program=build/dev/desktop/lumaro
runs=${2:-10}
floor=${3:-$(dirname "$program")/../bench/startup_floor}
[ -x "$program" ] || { echo "startup.sh: build the program first (./lumaro.sh bench)" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$program" "$runs" "$floor"
fi

phases=(phase:start phase:window phase:page phase:store answer)
declare -A samples

# One start of `$1` (named `$2` in the samples); ends it once it answered.
one_run() {
  local binary=$1 name=$2
  local home trace start pid answered
  home=$(mktemp -d /tmp/lumaro-startup-XXXXXX)
  mkdir -p "$home/data" "$home/cache" "$home/config" "$home/runtime"
  chmod 700 "$home/runtime"
  trace="$home/trace"
  start=$(date +%s%3N)
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/runtime" LUMARO_STARTUP_TRACE="$trace" "$binary" >/dev/null 2>&1 &
  pid=$!
  answered=
  for ((wait = 0; wait < 6000; wait++)); do
    answered=$(grep -m1 -E '^[0-9]+ (ready|opening|blocked|failed)$' "$trace" 2>/dev/null | cut -d' ' -f1 || true)
    [ -n "$answered" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ -n "$answered" ]; then
    samples[$name:answer]+="$((answered - start)) "
    local phase at
    for phase in phase:start phase:window phase:page phase:store; do
      at=$(grep -m1 " $phase\$" "$trace" | cut -d' ' -f1 || true)
      [ -n "$at" ] && samples[$name:$phase]+="$((at - start)) "
    done
    if [ "$name" = lumaro ]; then
      local listed=
      for ((wait = 0; wait < 6000; wait++)); do
        listed=$(grep -m1 ' list$' "$trace" 2>/dev/null | cut -d' ' -f1 || true)
        [ -n "$listed" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
      done
      if [ -n "$listed" ]; then
        samples[lumaro:list]+="$((listed - start)) "
        # Per mille, so that the shell's integers keep three digits.
        samples[lumaro:ratio]+="$(((listed - start) * 1000 / (answered - start))) "
        for phase in asked:startup_status asked:list_notebooks; do
          at=$(grep -m1 " $phase\$" "$trace" | cut -d' ' -f1 || true)
          [ -n "$at" ] && samples[lumaro:$phase]+="$((at - start)) "
        done
      else
        echo "startup.sh: lumaro run: no notebook list" >&2
      fi
    fi
  else
    echo "startup.sh: $name run: no answer within 60 s" >&2
  fi
  kill -TERM "$pid" 2>/dev/null || true
  for ((wait = 0; wait < 100; wait++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The web view's processes may still be writing their caches for a moment.
  rm -rf "$home" 2>/dev/null || { sleep 0.5; rm -rf "$home" 2>/dev/null || true; }
}

median() {
  local sorted count
  # shellcheck disable=SC2206
  sorted=($(printf '%s\n' $1 | sort -n))
  count=${#sorted[@]}
  if ((count == 0)); then
    echo "-"
  elif ((count % 2)); then
    echo "${sorted[$((count / 2))]}"
  else
    echo "$(((sorted[count / 2 - 1] + sorted[count / 2]) / 2))"
  fi
}

names=(lumaro)
[ -x "$floor" ] && names=(floor lumaro)
[ -x "$floor" ] || echo "startup.sh: no floor program at $floor (built by the release preset); lumaro alone" >&2
for ((i = 1; i <= runs; i++)); do
  [ -x "$floor" ] && one_run "$floor" floor
  one_run "$program" lumaro
done

[ -n "${samples[lumaro:answer]:-}" ] || { echo "startup.sh: no run answered" >&2; exit 1; }
echo "start-up, median of $runs runs, milliseconds from exec [$program]"
printf '  %-8s %8s %8s %8s %8s %13s\n' "" process window page store "first answer"
for name in "${names[@]}"; do
  row=()
  for phase in "${phases[@]}"; do row+=("$(median "${samples[$name:$phase]:-}")"); done
  printf '  %-8s %8s %8s %8s %8s %13s\n' "$name" "${row[@]}"
done
lumaro_answer=$(median "${samples[lumaro:answer]}")
if [ -n "${samples[floor:answer]:-}" ]; then
  floor_answer=$(median "${samples[floor:answer]}")
  echo "lumaro's share beyond the floor: $((lumaro_answer - floor_answer)) ms (first answer $lumaro_answer ms, floor $floor_answer ms)"
else
  echo "startup to first startup_status answer: median $lumaro_answer ms"
fi
if [ -n "${samples[lumaro:list]:-}" ]; then
  echo "startup to the notebook list (first list_notebooks answer): median $(median "${samples[lumaro:list]}") ms"
  echo "  page asked startup_status at $(median "${samples[lumaro:asked:startup_status]:-}") ms, list_notebooks at $(median "${samples[lumaro:asked:list_notebooks]:-}") ms"
  ratio=$(median "${samples[lumaro:ratio]}")
  printf '  notebook list / first answer, same run: median %d.%03d (runs: %s)\n' $((ratio / 1000)) $((ratio % 1000)) "${samples[lumaro:ratio]% }"
fi
exit 0
