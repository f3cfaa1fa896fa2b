#!/usr/bin/env bash
# Runs the command lines of README.md in their order, as typed, the way a new
# user would after a fresh checkout, and fails at the first line that is not
# found or exits non-zero. Usage: readme_commands.sh SOURCE_FOLDER
#
# Which lines are commands:
# - every line of a block fenced with ```sh (the fence may be indented; the
#   indentation is taken off), in the README's order; blank lines and lines
#   that are only a comment are skipped, and a line ending in a backslash goes
#   on in the next;
# - except the blocks whose opening fence directly follows a line that begins
#   with "<!-- not run" (say why in the rest of that comment): commands that
#   start the program and wait for the operator, or run every test;
# - a block fenced otherwise (``` alone, ```ini, ...) is text, never run.
# So a block another section adds is run as soon as it is fenced ```sh.
#
# The lines run in one bash session (a cd or an export holds for the lines
# after it) from the top of a new folder that links to the sources, so the
# README's build folder is made there, fresh. HOME is a folder of its own, so
# the settings and registry hives that the commands write go there too.
# The README's build command (its first scripts/build line) builds only the
# targets that later lines name by a path in its build folder, such as
# build-release/sim/zel-virtual-printer or .../libZelUsb.so, through
# ZEL_BUILD_TARGETS of scripts/build: building the whole program as well
# would add minutes to every CI run for a line that is not run.
set -euo pipefail
sources=$(cd "${1:?usage: readme_commands.sh SOURCE_FOLDER}" && pwd)
readme="$sources/README.md"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# README line number, a tab, the command.
commands=$(awk '
  function flush() { if (pending != "") print start "\t" pending; pending = "" }
  /^[[:space:]]*```/ {
    if (inside) { flush(); inside = 0; next }
    info = $0; sub(/^[[:space:]]*```[[:space:]]*/, "", info); sub(/[[:space:]].*/, "", info)
    inside = 1; run = (info == "sh" && !marked); next
  }
  !inside { marked = ($0 ~ /^[[:space:]]*<!-- not run/); next }
  !run { next }
  {
    line = $0; sub(/^[[:space:]]+/, "", line)
    if (pending == "") {
      if (line == "" || line ~ /^#/) next
      start = NR
    }
    if (line ~ /\\$/) { pending = pending substr(line, 1, length(line) - 1) " "; next }
    pending = pending line; flush()
  }
' "$readme")
if [ -z "$commands" ]; then
  echo "readme: README.md has no command lines" >&2
  exit 1
fi

build_folder=$(sed -nE 's/^[0-9]+\tscripts\/build +([^ ]+).*/\1/p' <<<"$commands" | head -n 1)
if [ -z "$build_folder" ]; then
  echo "readme: README.md has no build command (scripts/build FOLDER ...)" >&2
  exit 1
fi
# The targets behind the build folder's paths: a program by its name, a
# library libNAME.so by NAME.
targets=$(grep -oE "(^|[^[:alnum:]_.-])$build_folder/[^[:space:]\"']+" <<<"$commands" |
  sed -E 's|.*/||; s/^lib(.*)\.so$/\1/' | sort -u | tr '\n' ' ')

# A fresh checkout: links to every source file and folder, but no build folder.
top="$work/checkout"
mkdir "$top" "$work/home"
for entry in "$sources"/* "$sources"/.[!.]*; do
  [ -e "$entry" ] || continue
  case "$(basename "$entry")" in .git) continue ;; esac
  [ -f "$entry/CMakeCache.txt" ] && continue
  ln -s "$entry" "$top/$(basename "$entry")"
done

# The compiler cache stays where it was, though HOME moves.
if command -v ccache >/dev/null && [ -z "${CCACHE_DIR:-}" ]; then
  CCACHE_DIR=$(ccache --get-config cache_dir 2>/dev/null || true)
  [ -z "$CCACHE_DIR" ] || export CCACHE_DIR
fi

session="$work/session.sh"
{
  echo 'cd "$TOP"'
  while IFS=$'\t' read -r number command; do
    printf 'echo %q\n' "+ README.md:$number: $command"
    printf '%s\n' "$command"
    printf 'status=$?; [ $status -eq 0 ] || { echo "readme: README.md:%s exited with status $status: "%q >&2; exit 1; }\n' \
      "$number" "$command"
  done <<<"$commands"
  echo 'echo "readme: every README command line ran"'
} >"$session"

echo "readme: building only: $targets"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u ZEL_REGISTRY_DIR \
  HOME="$work/home" TOP="$top" ZEL_BUILD_TARGETS="$targets" bash "$session"
