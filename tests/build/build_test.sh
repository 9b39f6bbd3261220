#!/usr/bin/env bash
# The build as its users meet it: what ./lumaro.sh builds and installs for each
# command, the presets, reconfiguring a build folder whose cache left its
# preset, the configure-time check of the front end's packages, and warnings
# that stop only the project's own development build.
#
#   build_test.sh <source folder>
# It runs from any build folder: what it checks of a preset it configures from
# the preset file into throw-away folders of its own.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/lumaro-build-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "build_test: $*" >&2
  failures=$((failures + 1))
}
expect_eq() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }

# Sourcing the script defines its functions and runs nothing.
# shellcheck source=/dev/null
source "$source_dir/lumaro.sh"
set +e

# ---- which build each command makes, and what it installs ----
expect_eq "run's preset" "$(preset_for run)" app
expect_eq "run notebook's preset" "$(preset_for run notebook)" notebook
expect_eq "test's preset" "$(preset_for test)" dev
expect_eq "bench's preset" "$(preset_for bench)" release
for p in libgtest-dev libgmock-dev libbenchmark-dev xvfb chromium chromium-headless-shell python3-sympy; do
  [[ " $(packages_for run) " == *" $p "* ]] && fail "run installs the test or benchmark package $p"
done
# git: the build checks start it (a scratch checkout, the commit ids the pages name).
for p in libgtest-dev libgmock-dev libcpp-httplib-dev xvfb chromium-headless-shell libwebkit2gtk-4.1-dev git; do
  [[ " $(packages_for test) " == *" $p "* ]] || fail "test does not install $p"
done
[[ " $(packages_for run) " == *" libwebkit2gtk-4.1-dev "* ]] || fail "run does not install WebKit"
# Every program the benchmarks start: the peers, the virtual display, the browser.
for p in libbenchmark-dev python3-sympy python3-gmpy2 libpari-dev sqlite3 zip xvfb chromium; do
  [[ " $(packages_for bench) " == *" $p "* ]] || fail "bench does not install $p"
done

# ---- every build runs in one locale, whatever the learner's language ----
# The compiler cache keys on the locale: a build under another language than
# the last would miss it. A cmake on PATH that records the environment it
# was given stands in for the real one.
fake_cmake="$work/fake-cmake"
mkdir -p "$fake_cmake"
cat >"$fake_cmake/cmake" <<'FAKE'
#!/bin/sh
env | grep -E '^(LANG|LANGUAGE|LC_[A-Z]+)=' | sort >>"$LUMARO_CMAKE_ENV"
FAKE
chmod +x "$fake_cmake/cmake"
build_environment() {
  local record="$work/cmake-env-$1"
  : >"$record"
  (cd "$source_dir" && env -i PATH="$fake_cmake:$PATH" HOME="$HOME" LUMARO_CMAKE_ENV="$record" "${@:2}" \
    bash -c 'source ./lumaro.sh; build app >/dev/null') || fail "build under $1 did not run"
  sort -u "$record"
}
portuguese=$(build_environment pt LANG=pt_PT.UTF-8 LC_ALL=pt_PT.UTF-8 LC_MESSAGES=pt_PT.UTF-8 LANGUAGE=pt_PT:pt)
english=$(build_environment en LANG=en_US.UTF-8 LC_CTYPE=en_US.UTF-8)
plain=$(build_environment none)
expect_eq "a build's locale under Portuguese" "$portuguese" $'LANG=C.UTF-8\nLC_ALL=C.UTF-8'
expect_eq "a build's locale under English" "$english" "$portuguese"
expect_eq "a build's locale without one" "$plain" "$portuguese"

setting() { preset_settings "$1" | grep -m1 "^$2=" | cut -d= -f2-; }
expect_eq "app build type" "$(setting app CMAKE_BUILD_TYPE)" Release
for option in LUMARO_SANITIZE LUMARO_TESTS LUMARO_BENCH LUMARO_DEVELOPMENT_SERVER LUMARO_WERROR; do
  expect_eq "app $option" "$(setting app $option)" OFF
done
expect_eq "dev sanitizers" "$(setting dev LUMARO_SANITIZE)" ON
expect_eq "dev warnings as errors" "$(setting dev LUMARO_WERROR)" ON
expect_eq "dev development server" "$(setting dev LUMARO_DEVELOPMENT_SERVER)" OFF
expect_eq "frontend-dev development server" "$(setting frontend-dev LUMARO_DEVELOPMENT_SERVER)" ON
folders=$(node -e '
  const p = require(process.argv[1]);
  const dir = (n) => { const c = p.configurePresets.find((x) => x.name === n); return c.binaryDir ?? dir(c.inherits); };
  const target = (n) => JSON.stringify(p.buildPresets.find((x) => x.name === n).targets ?? null);
  console.log([dir("dev"), dir("app"), dir("notebook"), dir("frontend-dev"), target("app"), target("notebook")].join(" "));
' "$source_dir/CMakePresets.json")
expect_eq "build folders and run's targets" "$folders" \
  '${sourceDir}/build/dev ${sourceDir}/build/app ${sourceDir}/build/notebook ${sourceDir}/build/frontend-dev ["lumaro"] ["lumaro"]'
expect_eq "the corrector's identifier" "$(setting app LUMARO_IDENTIFIER)" org.lumaro.app
expect_eq "the notebook's identifier" "$(setting notebook LUMARO_IDENTIFIER)" org.lumaro.dev
expect_eq "the notebook's build type" "$(setting notebook CMAKE_BUILD_TYPE)" Release

# ---- a build folder is configured again when its cache left the preset ----
folder="$work/dev"
mkdir -p "$folder"
: >"$folder/build.ninja"
preset_settings dev | sed -E 's/^([^=]+)=/\1:STRING=/' >"$folder/CMakeCache.txt"
needs_configure dev "$folder" && fail "a folder configured from its preset is configured again"
sed -i 's/^LUMARO_DEVELOPMENT_SERVER:STRING=OFF/LUMARO_DEVELOPMENT_SERVER:BOOL=ON/' "$folder/CMakeCache.txt"
needs_configure dev "$folder" || fail "a folder left with the development server on is not configured again"
grep -v '^LUMARO_WERROR' "$folder/CMakeCache.txt" >"$folder/cache" && mv "$folder/cache" "$folder/CMakeCache.txt"
needs_configure dev "$folder" || fail "a folder without one of the preset's settings is not configured again"
rm "$folder/build.ninja"
needs_configure app "$folder" || fail "a folder never built is not configured"

# ---- configuring without the front end's packages says what to do ----
mkdir -p "$work/frontend"
if output=$(cmake -DFRONTEND_DIR="$work/frontend" -P "$source_dir/cmake/frontend_packages.cmake" 2>&1); then
  fail "configuring without the front end's packages went on"
else
  [[ "$output" == *"not installed"*"npm ci"* ]] || fail "the missing packages are not explained: $output"
fi
cmake -DFRONTEND_DIR="$source_dir/frontend" -P "$source_dir/cmake/frontend_packages.cmake" ||
  fail "the installed front-end packages are refused"

# ---- warnings stop the development build only ----
# The dev preset as the preset file gives it, whatever folder the test runs in.
if (cd "$source_dir" && cmake --preset dev -B "$work/dev-preset") >"$work/dev-preset.log" 2>&1; then
  grep -q -- '-Werror' "$work/dev-preset/compile_commands.json" || fail "the dev preset does not treat warnings as errors"
else
  fail "the dev preset does not configure: $(tail -5 "$work/dev-preset.log")"
fi

# ---- every build batches its sources as the development build does ----
# The user's build (the app preset), a plain build with the tests and the fuzz
# programs' copy of the engine: each compiles whatever the development build
# compiles, a source whose batch supplies a header it forgot included.
same_batches() {
  local name=$1
  shift
  if cmake -S "$source_dir" -B "$work/$name" -G Ninja "$@" >"$work/$name.log" 2>&1; then
    node "$source_dir/tests/build/batches.mjs" "$work/dev-preset" "$work/$name" >/dev/null 2>"$work/$name.batches" ||
      fail "the $name build batches its sources otherwise than the dev build: $(head -3 "$work/$name.batches")"
  else
    fail "the $name build does not configure: $(tail -5 "$work/$name.log")"
  fi
}
same_batches plain -DCMAKE_BUILD_TYPE=Release -DLUMARO_TESTS=ON -DLUMARO_BENCH=OFF
same_batches fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_FUZZ=ON -DLUMARO_SANITIZE=ON -DLUMARO_TESTS=OFF -DLUMARO_BENCH=OFF
if (cd "$source_dir" && cmake --preset app -B "$work/app-preset") >"$work/app-preset.log" 2>&1; then
  node "$source_dir/tests/build/batches.mjs" "$work/dev-preset" "$work/app-preset" >/dev/null 2>"$work/app.batches" ||
    fail "the app preset batches its sources otherwise than the dev build: $(head -3 "$work/app.batches")"
  grep -q 'LUMARO_IDENTIFIER:STRING=org.lumaro.app' "$work/app-preset/CMakeCache.txt" ||
    fail "the app preset does not build the production bundle"
else
  fail "the app preset does not configure: $(tail -5 "$work/app-preset.log")"
fi
for type in RelWithDebInfo MinSizeRel; do
  if cmake -S "$source_dir" -B "$work/$type" -G Ninja -DCMAKE_BUILD_TYPE=$type -DLUMARO_TESTS=OFF -DLUMARO_BENCH=OFF \
    >"$work/$type.log" 2>&1; then
    grep -q -- '-Werror' "$work/$type/compile_commands.json" && fail "a $type build treats warnings as errors"
    grep -q -- '-Wno-stringop-overflow' "$work/$type/compile_commands.json" ||
      fail "a $type build reports g++ 12's false string-overflow warnings"
  else
    fail "a $type build does not configure: $(tail -5 "$work/$type.log")"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "build_test: all checks passed"
