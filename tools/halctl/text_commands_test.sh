#!/usr/bin/env bash
# halctl's text commands end to end: the OS version text from a device profile (and its absence),
# info's OS version line, and convert compared with iconv on real text both ways.
# Usage: text_commands_test.sh PATH-TO-HALCTL
set -euo pipefail
halctl=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
printf 'registry.ident.desc = Windows CE 4.20 \xe2\x80\x93 Navigator\n' > navigator
printf 'registry.ident.desc = none\n' > nokey
[[ $("$halctl" --device navigator os-version) == $'Windows CE 4.20 \xe2\x80\x93 Navigator' ]] ||
  fail "os-version from the profile"
"$halctl" --device navigator info | grep -qx $'os version: Windows CE 4.20 \xe2\x80\x93 Navigator' ||
  fail "info's OS version line"
"$halctl" --device nokey info | grep -qx 'os version: none' || fail "info without the key"

printf 'Gr\xc3\xbc\xc3\x9fe, caf\xc3\xa9 10\xc2\xb0C \xc3\x85ngstr\xc3\xb6m\n' > western
printf '\xd0\x96\xd0\xb8\xd0\xb2 \xe2\x82\xac\n' > cyrillic.utf8
for pair in 1252:CP1252 28591:ISO-8859-1 850:IBM850; do
  page=${pair%%:*}
  iconv -f UTF-8 -t "${pair#*:}" western > theirs
  "$halctl" convert --from UTF-8 --to "$page" western > ours
  cmp -s ours theirs || fail "UTF-8 to $page differs from iconv"
  "$halctl" convert --from "$page" --to utf-8 < ours | cmp -s - western || fail "$page back to UTF-8"
done
iconv -f UTF-8 -t CP1251 cyrillic.utf8 > cyrillic
"$halctl" convert --from 1251 --to 65001 cyrillic | cmp -s - cyrillic.utf8 || fail "1251 to UTF-8"
[[ $("$halctl" convert --from UTF-8 --to 1252 cyrillic.utf8) == $'??? \x80' ]] || fail "unmappable"
printf 'a\x00\xe9' | "$halctl" convert --from 1252 --to UTF-8 | cmp -s - <(printf 'a\x00\xc3\xa9') ||
  fail "a NUL byte does not pass through"

set +e
"$halctl" convert --from 1252 --to 1200 < /dev/null 2> /dev/null; [[ $? -eq 2 ]] || fail "UTF-16 refused"
"$halctl" convert --from 1252 < /dev/null 2> /dev/null; [[ $? -eq 2 ]] || fail "usage exit code"
"$halctl" convert --from 1252 --to 65001 missing 2> /dev/null; [[ $? -eq 1 ]] || fail "missing file"
"$halctl" --device nokey os-version > /dev/null 2>&1; [[ $? -eq 1 ]] || fail "missing key exit code"
echo "ok"
