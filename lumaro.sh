#!/usr/bin/env bash
# Sets up, builds and runs Lumaro on Debian 12.
#   ./lumaro.sh run     install what is missing, build, start the application
#   ./lumaro.sh test    install what is missing, build with sanitizers, run every test
#   ./lumaro.sh bench   install what is missing, build optimised, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config ccache
  nlohmann-json3-dev libgmp-dev libssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libmimalloc-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
  xvfb xauth chromium
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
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

build() {
  local preset=$1
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
}

command=${1:-}
case "$command" in
  run)
    install_missing
    frontend_packages
    build dev
    exec build/dev/desktop/lumaro "${@:2}"
    ;;
  test)
    install_missing
    frontend_packages
    build dev
    (cd frontend && npm test)
    # The desktop smoke test opens a real window: the suite runs on a virtual
    # display.
    xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset dev
    ;;
  bench)
    packages+=(python3-sympy python3-gmpy2 libpari-dev)  # the peers of the algebra benchmarks
    install_missing
    frontend_packages
    build release
    for b in build/release/bench/*_bench; do "$b" "${@:2}"; done
    bench/startup.sh build/release/desktop/lumaro
    ;;
  *)
    echo "usage: ./lumaro.sh run | test | bench" >&2
    exit 2
    ;;
esac
