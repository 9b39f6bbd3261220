#!/usr/bin/env bash
# Sets up, builds and runs Lumaro on Debian 12.
#   ./lumaro.sh run     install what building and running need, build the
#                       optimised application as it ships (preset "app",
#                       build/app: the corrector), start it
#   ./lumaro.sh run notebook
#                       the same with the notebook interface (preset
#                       "notebook", build/notebook), its own data folder
#   ./lumaro.sh test    install what is missing, build with sanitizers (preset
#                       "dev", build/dev), run every test
#   ./lumaro.sh bench   install what is missing, build optimised with the
#                       benchmarks (preset "release", build/release), run them
# A build folder whose cache no longer matches its preset (for example one
# configured by hand with other options) is configured again from the preset.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# What building and running the application need.
build_packages=(
  cmake ninja-build g++ pkg-config ccache mold
  libcurl4-openssl-dev
  nlohmann-json3-dev libgmp-dev libre2-dev libssl-dev libsqlite3-dev
  libboost-dev libmimalloc-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsodium-dev libicu-dev
  libjpeg-dev libpng-dev libwebp-dev libexif-dev zlib1g-dev
)
# What the test suite needs besides: GoogleTest, the server of the fake outside
# services, the virtual display of the window tests, the browser of the
# front end's tests and PARI/GP, whose answers the integer engine's are
# checked against, and the ZIP readers (libzip, unzip, Python's zipfile) that
# read back every archive the tests make, and Google Benchmark, with which the
# test build makes the benchmark programs that start a peer, and those peers
# themselves: SymPy with its number backend, the sqlite3 shell and zip (the
# test bench_broken_peers bends each peer's answers and expects its program
# to fail, so each must run unbent first; it checks that every package it
# starts is in this list), and git, which the build checks start (the
# conflict markers' scratch checkout, the commit ids the pages name).
test_packages=(libgtest-dev libgmock-dev libcpp-httplib-dev xvfb xauth chromium-headless-shell libpari-dev libzip-dev unzip python3 sqlite3 libbenchmark-dev python3-sympy python3-gmpy2 zip git)
# What the benchmarks need besides: Google Benchmark; the peers: SymPy with
# its fast number backend, PARI, and the sqlite3 shell and zip of the copy
# benchmark; the virtual display of the start-up and window benchmarks and the
# browser of the page benchmarks.
bench_packages=(libbenchmark-dev python3-sympy python3-gmpy2 libpari-dev sqlite3 zip xvfb xauth chromium)

# The Debian packages a command needs.
packages_for() {
  case "$1" in
    run) echo "${build_packages[*]}" ;;
    test) echo "${build_packages[*]} ${test_packages[*]}" ;;
    bench) echo "${build_packages[*]} ${bench_packages[*]}" ;;
  esac
}

# The preset (and build folder under build/) a command builds; "run notebook"
# builds the notebook interface.
preset_for() {
  case "$1" in
    run) [ "${2:-}" = notebook ] && echo notebook || echo app ;;
    test) echo dev ;;
    bench) echo release ;;
  esac
}

install_missing() {
  local missing=()
  for p in $(packages_for "$1"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # Node.js may come from another source than Debian's packages (which bundle
  # npm); only a machine without npm gets Debian's.
  command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "lumaro: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The front end's packages, installed from its lock file when node_modules is
# missing or the lock file changed since the last install.
frontend_packages() {
  local stamp=frontend/node_modules/.lumaro-lock
  local lock
  lock=$(sha256sum frontend/package-lock.json | cut -d' ' -f1)
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock" ] && return 0
  echo "lumaro: installing the front end's packages"
  (cd frontend && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock" >"$stamp"
}

# The mathsteps peer of the small-step benchmark, pinned by its own lock file
# and kept apart from the product's packages.
bench_peer_packages() {
  local stamp=bench/mathsteps/node_modules/.lumaro-lock
  local lock
  lock=$(sha256sum bench/mathsteps/package-lock.json | cut -d' ' -f1)
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock" ] && return 0
  echo "lumaro: installing the benchmarks' Node peer (mathsteps)"
  (cd bench/mathsteps && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock" >"$stamp"
}

# The cache variables a preset sets, as NAME=VALUE lines (the presets it
# inherits from included).
preset_settings() {
  node -e '
    const presets = require("./CMakePresets.json").configurePresets;
    const byName = new Map(presets.map((p) => [p.name, p]));
    const settings = (name) => {
      const preset = byName.get(name);
      if (!preset) throw new Error(`no configure preset "${name}"`);
      const inherited = [].concat(preset.inherits ?? []).reverse().map(settings);
      return Object.assign({}, ...inherited, preset.cacheVariables ?? {});
    };
    for (const [key, value] of Object.entries(settings(process.argv[1])))
      console.log(`${key}=${typeof value === "object" ? value.value : value}`);
  ' "$1"
}

# Whether a build folder must be configured (again) for its preset: it was
# never configured, or a setting of the preset differs from its cache.
needs_configure() {
  local preset=$1 folder=$2
  [ -f "$folder/build.ninja" ] && [ -f "$folder/CMakeCache.txt" ] || return 0
  local line key value cached
  while IFS= read -r line; do
    key=${line%%=*}
    value=${line#*=}
    cached=$(grep -m1 -E "^${key}(:[A-Z]+)?=" "$folder/CMakeCache.txt" | cut -d= -f2- || true)
    [ "$cached" = "$value" ] || return 0
  done < <(preset_settings "$preset")
  return 1
}

# Every build runs in one locale, whatever the learner's language: the
# compiler cache keys on LANG and the LC_ variables (the compiler's messages
# follow them), so a build started under another language would compile
# everything again.
build_locale=(env -u LANGUAGE -u LC_CTYPE -u LC_MESSAGES LANG=C.UTF-8 LC_ALL=C.UTF-8)

build() {
  local preset=$1
  shift
  # Sources compiled with the precompiled headers are cached only when ccache
  # may trust the headers' macros and time stamps.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
  # One compiler cache for every folder of this checkout and for other clones
  # on this machine (a CI run's clean clone reuses what the change's own build
  # compiled): paths under the checkout are hashed relative to it, and the
  # build folder's own path is left out of the hash (objects of another clone
  # keep that clone's build folder in their debug information).
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  if needs_configure "$preset" "build/$preset"; then
    echo "lumaro: configuring build/$preset (preset \"$preset\")"
    "${build_locale[@]}" cmake --preset "$preset" >/dev/null
  fi
  "${build_locale[@]}" cmake --build --preset "$preset" "$@"
}

# Stops the rest of the build started beside the front end's tests, if it
# still runs (its jobs are a process group of their own).
stop_rest_of_build() {
  [ -n "${rest_of_build:-}" ] && kill -- "-$rest_of_build" 2>/dev/null || true
  rest_of_build=
}

main() {
  local command=${1:-}
  case "$command" in
    run)
      local preset
      preset=$(preset_for run "${2:-}")
      [ "$preset" = notebook ] && shift
      install_missing run
      frontend_packages
      build "$preset"
      exec "build/$preset/desktop/lumaro" "${@:2}"
      ;;
    test)
      install_missing test
      # A merge conflict left in a tracked file fails the run before anything
      # is built (the test build_conflict_markers checks it again).
      node tools/check-conflicts.mjs .
      frontend_packages
      # The side-by-side programs are run with their peers answering wrong
      # (bench_broken_peers), mathsteps among them: it must be there to be
      # bent.
      bench_peer_packages
      # AddressSanitizer records where each block was allocated and freed,
      # 30 frames deep unless told: recording 8 finds every fault the same
      # and takes a fifteenth less of the sanitized programs' time (most of
      # which is the allocator's), and a report still names the allocating
      # function and its callers. Options given by the caller come after, so
      # they win.
      export ASAN_OPTIONS="malloc_context_size=8${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
      # The front end's browser tests drive the built page against the real
      # service through the loopback test bridge of this build, so only the
      # bridge is built before them. The rest (the test programs, the window)
      # is built beside them in the idle scheduling class: it takes only the
      # processor time the tests leave (on two cores little, since three
      # browser files at once keep both busy), and what is left of it is
      # built after them.
      build dev --target lumaro-test-bridge
      local rest_log=build/dev/rest-of-build.log status=0
      trap stop_rest_of_build EXIT
      trap 'stop_rest_of_build; exit 130' INT TERM
      set -m
      chrt --idle 0 "${build_locale[@]}" cmake --build --preset dev >"$rest_log" 2>&1 &
      rest_of_build=$!
      set +m
      (cd frontend && LUMARO_REQUIRE_BRIDGE=1 npm test) || status=$?
      if [ "$status" -ne 0 ]; then
        stop_rest_of_build
        exit "$status"
      fi
      echo "lumaro: the front end's tests passed; waiting for the rest of the build"
      wait "$rest_of_build" || status=$?
      rest_of_build=
      cat "$rest_log"
      [ "$status" -eq 0 ] || exit "$status"
      # The desktop smoke test opens a real window: the suite runs on a virtual
      # display.
      xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset dev
      ;;
    bench)
      install_missing bench
      frontend_packages
      bench_peer_packages
      build release
      # Every benchmark removes what it made in the temporary folder: each
      # program runs with one of the script's own, which must be empty after
      # it.
      local temporary left status
      temporary=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-bench-XXXXXX")
      for b in build/release/bench/*_bench; do
        status=0
        TMPDIR=$temporary "$b" "${@:2}" || status=$?
        left=$(ls -A "$temporary")
        if [ -n "$left" ] || [ "$status" -ne 0 ]; then
          rm -rf "$temporary"
          [ -z "$left" ] || echo "lumaro: ${b##*/} left in the temporary folder: $left" >&2
          exit $(( status != 0 ? status : 1 ))
        fi
      done
      rmdir "$temporary"
      bench/startup.sh build/release/desktop/lumaro
      node bench/frontend/road.mjs
      bench/window_road.sh build/release/bench/window_road
      node bench/frontend/corrector-write.mjs
      ;;
    *)
      echo "usage: ./lumaro.sh run [notebook] | test | bench" >&2
      exit 2
      ;;
  esac
}

# Sourced (by the build's own tests), the script only defines its functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
