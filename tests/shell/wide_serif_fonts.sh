#!/usr/bin/env bash
# The wide-serif font configuration leaves only the four DejaVu faces, and
# "Times New Roman" is DejaVu Serif, whatever fonts the machine has: the
# machine's own (scripts/setup installs ghostscript's Type 1 and OpenType
# faces beside the metric ones) and a folder of font files of every kind
# fontconfig reads, each suffix in lower and upper case. Those files are
# copies of a real face that fontconfig reads whatever their names.
# Usage: wide_serif_fonts.sh CONFIGURATION
set -euo pipefail
configuration=$(realpath "${1:?usage: wide_serif_fonts.sh CONFIGURATION}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "wide_serif_fonts: $*" >&2
  failures=$((failures + 1))
}

face=$(FONTCONFIG_FILE="$configuration" fc-match -f '%{file}' "DejaVu Serif")
mkdir "$work/fonts" "$work/cache"
# Numbered, since fontconfig's listing takes two names that differ only in
# case for one.
number=0
for suffix in ttf TTF ttc TTC otf OTF otc OTC t1 T1 pfa PFA pfb PFB pcf PCF pcf.gz pcf.Z bdf BDF pfr PFR \
  woff woff2 dfont fon fnt; do
  number=$((number + 1))
  cp "$face" "$work/fonts/Foreign$number.$suffix"
done
read=$(fc-scan --format '%{file}\n' "$work/fonts" | wc -l)
[ "$read" -eq "$(ls "$work/fonts" | wc -l)" ] || fail "fontconfig reads only $read of the foreign files"

# The configuration with the foreign folder added; fontconfig's cache of that
# folder goes to a folder of the test's own.
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/cache</cachedir>
  <dir>$work/fonts</dir>
  <include>$configuration</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"

listed=$(fc-list --format '%{file}\n' | sort)
expected=$(printf '%s\n' DejaVuSans-Bold.ttf DejaVuSans.ttf DejaVuSerif-Bold.ttf DejaVuSerif.ttf)
[ "$(sed 's|.*/||' <<<"$listed" | sort)" = "$expected" ] ||
  fail "fontconfig lists more or less than the four DejaVu faces:"$'\n'"$listed"
serif=$(fc-match -f '%{family}' "Times New Roman")
[ "$serif" = "DejaVu Serif" ] || fail "\"Times New Roman\" is $serif, not DejaVu Serif"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "wide_serif_fonts: only the DejaVu faces are left"
