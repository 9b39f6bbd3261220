#!/usr/bin/env bash
# Fuzzes the fuzz targets of tests/fuzz/ with AFL++ on Debian 12.
#   tools/fuzz.sh [--minutes=N] [--jobs=J] [--planted] [TARGET ...]
# installs what it needs (the application's build packages, the front end's
# packages, which configuring checks, and Debian's afl++), builds the targets
# with AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz, and runs
# each under afl-fuzz for N minutes (10 unless told), J at a time (1 unless
# told), every target when none is named. Each run starts from the target's
# seed corpus and keeps what it finds in build/fuzz/findings/TARGET; the
# summary gives each run's executions, queue, map coverage, crashes and
# hangs, and every crash is run again to print its sanitizer report. Exit
# status 1 when a run found a crash or a hang.
#
# --planted builds in build/fuzz-planted with a fault planted in every
# harness (tests/fuzz/planted.hpp), stops each run at its first crash, and
# fails (1) when a run did not find it: the fuzzer's own check.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

minutes=10 jobs=1 planted=0 targets=()
for argument in "$@"; do
  case "$argument" in
    --minutes=*) minutes=${argument#*=} ;;
    --jobs=*) jobs=${argument#*=} ;;
    --planted) planted=1 ;;
    -*) echo "usage: tools/fuzz.sh [--minutes=N] [--jobs=J] [--planted] [TARGET ...]" >&2; exit 2 ;;
    *) targets+=("$argument") ;;
  esac
done

# Each target's seed corpus (written at configure time by
# tests/fuzz/corpora.cmake) and the time one input may take, in milliseconds.
declare -A corpus_of=(
  [scalar_interpret_fuzz]=corpus [json_roundtrip_fuzz]=json_corpus
  [function_json_fuzz]=function_corpus [function_parser_fuzz]=notation_corpus
  [geometry_constructor_fuzz]=geometry_corpus [reading_fuzz]=reading_corpus
  [data_import_fuzz]=data_corpus [logic_parser_fuzz]=logic_corpus
  [guide_plan_fuzz]=guide_corpus [copy_first_fuzz]=copy_corpus
)
declare -A timeout_of=(
  [scalar_interpret_fuzz]=1000 [json_roundtrip_fuzz]=1000 [function_json_fuzz]=1000
  [function_parser_fuzz]=1000 [geometry_constructor_fuzz]=1000 [reading_fuzz]=2000
  [data_import_fuzz]=10000 [logic_parser_fuzz]=2000 [guide_plan_fuzz]=10000 [copy_first_fuzz]=1000
)
all_targets=(scalar_interpret_fuzz json_roundtrip_fuzz function_json_fuzz function_parser_fuzz
  geometry_constructor_fuzz reading_fuzz data_import_fuzz logic_parser_fuzz guide_plan_fuzz copy_first_fuzz)
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [ -n "${corpus_of[$target]:-}" ] || { echo "fuzz: no fuzz target \"$target\" (${all_targets[*]})" >&2; exit 2; }
done

# The application's packages and build settings, from its own script.
# shellcheck source=../lumaro.sh
source ./lumaro.sh
install_missing run
frontend_packages
if ! dpkg-query -W -f='${Status}' afl++ 2>/dev/null | grep -q 'install ok installed'; then
  echo "fuzz: installing afl++"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends afl++ >/dev/null
fi

folder=build/fuzz
settings=(-DLUMARO_FUZZ=ON -DLUMARO_FUZZ_PLANTED=OFF)
if [ "$planted" -eq 1 ]; then
  folder=build/fuzz-planted
  settings=(-DLUMARO_FUZZ=ON -DLUMARO_FUZZ_PLANTED=ON)
fi
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
"${build_locale[@]}" cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMARO_SANITIZE=ON -DLUMARO_TESTS=OFF -DLUMARO_BENCH=OFF "${settings[@]}" >/dev/null
"${build_locale[@]}" cmake --build "$folder" --target "${targets[@]}"

# One target's run: afl-fuzz from the seed corpus, with its input-to-state
# stage fed by the program's own comparison callbacks (-c 0); the sanitizers
# abort on their first report, which afl-fuzz keeps as a crash.
fuzz_one() {
  local target=$1 here=$folder/tests/fuzz
  local findings=$folder/findings/$target
  rm -rf "$findings"
  mkdir -p "$folder/findings"
  local until_crash=()
  [ "$planted" -eq 1 ] && until_crash=(AFL_BENCH_UNTIL_CRASH=1)
  env AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 \
    AFL_SKIP_CRASHES=1 "${until_crash[@]}" \
    ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:malloc_context_size=8 \
    UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
    afl-fuzz -i "$here/${corpus_of[$target]}" -o "$findings" -V $((minutes * 60)) -c 0 -m none \
      -t "${timeout_of[$target]}" -- "$here/$target" >"$folder/findings/$target.log" 2>&1 || true
}

echo "fuzz: ${targets[*]}: $minutes minutes each, $jobs at a time$([ "$planted" -eq 1 ] && echo ', with the planted fault')"
running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# What each run did and found.
stat_of() { sed -n "s/^$2 *: *//p" "$1" 2>/dev/null | head -1; }
status=0
printf '%-26s %8s %12s %7s %9s %8s %6s\n' target seconds executions queue coverage crashes hangs
for target in "${targets[@]}"; do
  findings=$folder/findings/$target/default
  stats=$findings/fuzzer_stats
  crashes=$(find "$findings/crashes" -type f -name 'id:*' 2>/dev/null | wc -l)
  hangs=$(find "$findings/hangs" -type f -name 'id:*' 2>/dev/null | wc -l)
  if [ ! -f "$stats" ]; then
    echo "fuzz: $target did not run; afl-fuzz said:" >&2
    tail -20 "$folder/findings/$target.log" >&2
    status=1
    continue
  fi
  printf '%-26s %8s %12s %7s %9s %8s %6s\n' "$target" "$(stat_of "$stats" run_time)" \
    "$(stat_of "$stats" execs_done)" "$(stat_of "$stats" corpus_count)" \
    "$(stat_of "$stats" bitmap_cvg)" "$crashes" "$hangs"
  if [ "$planted" -eq 1 ]; then
    if [ "$crashes" -eq 0 ]; then
      echo "fuzz: $target did not find the planted fault" >&2
      status=1
    fi
  elif [ "$crashes" -gt 0 ] || [ "$hangs" -gt 0 ]; then
    status=1
  fi
  # Every crash run once more, with its report.
  while IFS= read -r -d '' crash; do
    echo "fuzz: $target crashed on $crash:"
    ASAN_OPTIONS=symbolize=1:detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      "$folder/tests/fuzz/$target" "$crash" 2>&1 | grep -E 'ERROR|SUMMARY|runtime error|#[0-9] ' | head -8 || true
  done < <(find "$findings/crashes" -type f -name 'id:*' -print0 2>/dev/null | sort -z | head -zn 3)
done
exit "$status"
