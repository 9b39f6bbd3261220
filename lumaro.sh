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
  libboost-dev
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "lumaro: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
    build dev
    exec build/dev/desktop/lumaro "${@:2}"
    ;;
  test)
    install_missing
    build dev
    ctest --preset dev
    ;;
  bench)
    packages+=(python3-sympy)  # the peer of the algebra benchmark
    install_missing
    build release
    for b in build/release/bench/*_bench; do "$b" "${@:2}"; done
    ;;
  *)
    echo "usage: ./lumaro.sh run | test | bench" >&2
    exit 2
    ;;
esac
