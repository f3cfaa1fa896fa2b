#!/usr/bin/env bash
# The two commands of the README when something goes wrong, each on a tiny
# checkout of its own beside copies of the real scripts (setup is a stand-in:
# nothing is installed here), in seconds:
# - scripts/demo whose build fails (a compile error, a missing package): it
#   ends with a non-zero status and shows the build's own error and where
#   the whole log is; the real cmake and compiler fail as a user's would;
# - scripts/demo without a display: it says so at once, before it installs,
#   builds or starts anything, and ends with a non-zero status;
# - scripts/test whose tests fail: its ThreadSanitizer part still runs, and
#   it ends with the status of the first part that failed (cmake and ctest
#   are stand-ins on the PATH).
# Usage: script_failures.sh SOURCE_FOLDER
set -uo pipefail
sources=$(cd "${1:?usage: script_failures.sh SOURCE_FOLDER}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "script_failures: $case: $*" >&2
  failures=$((failures + 1))
}

# A checkout named $case with copies of the named scripts and a stand-in
# setup that notes that it ran; its path is in $top.
checkout() {
  top="$work/$case"
  mkdir -p "$top/scripts"
  local script
  for script in "$@"; do
    cp "$sources/scripts/$script" "$top/scripts/"
  done
  printf '#!/bin/sh\necho ran >>"$(dirname "$0")/../setup-ran"\nexit 0\n' >"$top/scripts/setup"
  chmod +x "$top/scripts/setup"
}

# Shows what the script printed when this case failed.
show_output() {
  [ "$failures" -eq "$1" ] || printf '%s\n' "--- what the script printed:" "$output" >&2
}

# Runs the demo on a checkout whose CMakeLists.txt and broken.cpp are given,
# on a display that is never reached, and checks that its output holds each
# of the patterns that follow.
check_build_failure() {
  case=$1 lists=$2 source=$3
  shift 3
  local before=$failures
  checkout demo build
  printf '%s\n' "$lists" >"$top/CMakeLists.txt"
  printf '%s\n' "$source" >"$top/broken.cpp"

  local status=0
  output=$(DISPLAY=:99 bash "$top/scripts/demo" 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "exited with status 0"
  local log="$top/build-release/demo-build.log"
  [ -s "$log" ] || fail "no build log at $log"
  grep -q "^demo: building the program in $top/build-release (its log: $log);$" <<<"$output" ||
    fail "does not say that it builds, and where its log is"
  grep -q "^demo: a first build takes minutes" <<<"$output" || fail "does not say how long a first build takes"
  grep -qx "demo: the whole log is $log" <<<"$output" || fail "does not say where the whole log is"
  grep -q "virtual printer" <<<"$output" && fail "went on after the failed build"
  local pattern
  for pattern in "$@"; do
    grep -Eq "$pattern" <<<"$output" || fail "the output lacks /$pattern/"
  done
  show_output "$before"
}

check_build_failure compile-error \
  'cmake_minimum_required(VERSION 3.25)
project(broken CXX)
add_executable(broken broken.cpp)' \
  'int main() { return undeclared_name; }' \
  "broken\.cpp:1:[0-9]+: error: .undeclared_name. was not declared"

check_build_failure missing-package \
  'cmake_minimum_required(VERSION 3.25)
project(broken CXX)
find_package(ZelNoSuchPackage REQUIRED)' \
  '' \
  "CMake Error at CMakeLists.txt:3" "ZelNoSuchPackage"

# The demo with the display variables given (name=value) or not (name alone).
# Without either it must stop at once with its advice; with one it goes on to
# the setup, whose stand-in here is the last step it takes (no build script).
check_display() {
  case=$1 display=$2 wayland=$3
  local before=$failures
  checkout demo
  local environment=(env -u DISPLAY -u WAYLAND_DISPLAY)
  [ -z "$display" ] || environment+=("DISPLAY=$display")
  [ -z "$wayland" ] || environment+=("WAYLAND_DISPLAY=$wayland")
  local status=0
  output=$("${environment[@]}" bash "$top/scripts/demo" 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "exited with status 0"
  if [ -z "$display$wayland" ]; then
    grep -qx "demo: the program needs a graphical session, and neither DISPLAY nor WAYLAND_DISPLAY is set;" \
      <<<"$output" || fail "does not say that it needs a graphical session"
    grep -q "^demo:   xvfb-run -a scripts/demo" <<<"$output" || fail "does not name xvfb-run"
    [ ! -e "$top/setup-ran" ] || fail "ran the setup before it stopped"
    grep -q "build\|received" <<<"$output" && fail "speaks of a build or a recording"
  else
    [ -e "$top/setup-ran" ] || fail "stopped before the setup though a display is set"
    grep -q "graphical session" <<<"$output" && fail "asks for a graphical session though one is set"
  fi
  show_output "$before"
}

check_display no-display "" ""
check_display x-display ":99" ""
check_display wayland-display "" "wayland-99"

# scripts/test with stand-ins for cmake (it makes the build folder it is
# given) and ctest (it notes each run and ends with the status given for the
# run of all tests, or for the ThreadSanitizer run, which names its tests).
check_test_script() {
  case=$1 all=$2 threads=$3 expected=$4 threadRuns=$5
  shift 5
  local before=$failures
  checkout test build
  mkdir -p "$top/bin"
  cat >"$top/bin/cmake" <<'STANDIN'
#!/bin/sh
while [ $# -gt 0 ]; do
  [ "$1" = "-B" ] && mkdir -p "$2"
  shift
done
exit 0
STANDIN
  cat >"$top/bin/ctest" <<STANDIN
#!/bin/sh
case " \$* " in
*"test_usb(ctl|_port)"*) echo threads >>"$top/ctest-runs"; exit $threads ;;
*) echo all >>"$top/ctest-runs"; exit $all ;;
esac
STANDIN
  chmod +x "$top/bin/cmake" "$top/bin/ctest"
  local status=0
  output=$(PATH="$top/bin:$PATH" bash "$top/scripts/test" "$@" 2>&1) || status=$?
  [ "$status" -eq "$expected" ] || fail "ended with status $status, not $expected"
  local runs
  runs=$(grep -c threads "$top/ctest-runs" 2>/dev/null)
  [ "${runs:-0}" -eq "$threadRuns" ] || fail "ran the ThreadSanitizer tests ${runs:-0} times, not $threadRuns"
  show_output "$before"
}

check_test_script all-pass 0 0 0 1
check_test_script a-test-fails 8 0 8 1
check_test_script a-thread-test-fails 0 5 5 1
check_test_script both-fail 8 5 8 1
check_test_script chosen-tests-fail 8 0 8 0 -R test_text_fits

if [ "$failures" -ne 0 ]; then
  echo "script_failures: $failures failures" >&2
  exit 1
fi
echo "script_failures: the demo and the test script say what failed and end with its status"
