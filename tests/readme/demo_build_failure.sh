#!/usr/bin/env bash
# scripts/demo on a checkout whose build fails: it must end with a non-zero
# status and show the build's own error and where the whole log is. The
# checkout is a tiny project of its own beside copies of the real demo and
# build scripts (setup is a stand-in: nothing is installed here), so the
# real cmake and compiler fail as a user's build would, in seconds.
# Usage: demo_build_failure.sh SOURCE_FOLDER
set -uo pipefail
sources=$(cd "${1:?usage: demo_build_failure.sh SOURCE_FOLDER}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "demo_build_failure: $case: $*" >&2
  failures=$((failures + 1))
}

# Runs the demo on a checkout whose CMakeLists.txt and broken.cpp are given,
# and checks that its output holds each of the patterns that follow.
check() {
  case=$1 lists=$2 source=$3
  shift 3
  local top="$work/$case" before=$failures
  mkdir -p "$top/scripts"
  cp "$sources/scripts/demo" "$sources/scripts/build" "$top/scripts/"
  printf '#!/bin/sh\nexit 0\n' >"$top/scripts/setup"
  chmod +x "$top/scripts/setup"
  printf '%s\n' "$lists" >"$top/CMakeLists.txt"
  printf '%s\n' "$source" >"$top/broken.cpp"

  local output status=0
  output=$(bash "$top/scripts/demo" 2>&1) || status=$?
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
  [ "$failures" -eq "$before" ] || printf '%s\n' "--- what the demo printed:" "$output" >&2
}

check compile-error \
  'cmake_minimum_required(VERSION 3.25)
project(broken CXX)
add_executable(broken broken.cpp)' \
  'int main() { return undeclared_name; }' \
  "broken\.cpp:1:[0-9]+: error: .undeclared_name. was not declared"

check missing-package \
  'cmake_minimum_required(VERSION 3.25)
project(broken CXX)
find_package(ZelNoSuchPackage REQUIRED)' \
  '' \
  "CMake Error at CMakeLists.txt:3" "ZelNoSuchPackage"

if [ "$failures" -ne 0 ]; then
  echo "demo_build_failure: $failures failures" >&2
  exit 1
fi
echo "demo_build_failure: the demo names the failed build's error and its log"
