# halctl's text commands: the OS version text from a device profile (and its absence), info's OS
# version line, and convert compared with iconv on real text both ways and on a long line.
printf 'registry.ident.desc = Windows CE 4.20 \xe2\x80\x93 Navigator\n' > navigator
printf 'registry.ident.desc = none\n' > nokey
printf 'Gr\xc3\xbc\xc3\x9fe, caf\xc3\xa9 10\xc2\xb0C \xc3\x85ngstr\xc3\xb6m\n' > western
printf '\xd0\x96\xd0\xb8\xd0\xb2 \xe2\x82\xac\n' > cyrillic.utf8
iconv -f UTF-8 -t CP1251 cyrillic.utf8 > cyrillic

exact 0 $'Windows CE 4.20 \xe2\x80\x93 Navigator' "halctl --device navigator os-version"
row 0 "" "" "halctl --device navigator info | grep -qx $'os version: Windows CE 4.20 \\xe2\\x80\\x93 Navigator'"
row 0 "" "" "halctl --device nokey info | grep -qx 'os version: none'"

for pair in 1252:CP1252 28591:ISO-8859-1 850:IBM850; do
  page=${pair%%:*}
  row 0 "" "" "cmp <(halctl convert --from UTF-8 --to $page western) <(iconv -f UTF-8 -t ${pair#*:} western)"
  row 0 "" "" "halctl convert --from UTF-8 --to $page western | halctl convert --from $page --to utf-8 | cmp - western"
done
row 0 "" "" "halctl convert --from 1251 --to 65001 cyrillic | cmp - cyrillic.utf8"
exact 0 $'??? \x80' "halctl convert --from UTF-8 --to 1252 cyrillic.utf8"
# A line of 40 MiB of letters without a space streams in bounded memory (peak RSS in KiB). A
# sanitizer build shadows the memory it watches and keeps freed blocks back, so it is held to the
# bound only loosely. (ldd's output is read whole: piped into grep -q under pipefail, ldd could
# be cut off by the early exit and the sanitizer build taken for a plain one.)
yes $'\xd0\x96\xd1\x91' | tr -d '\n' | head -c $((40 * 1024 * 1024)) > long-line.utf8
rss_bound=$((64 * 1024))
grep -q 'libasan\|libtsan' <<< "$(ldd "$(command -v halctl)")" && rss_bound=$((256 * 1024))
row 0 "" "" "/usr/bin/time -o rss -f %M halctl convert --from UTF-8 --to 1251 long-line.utf8 |
  cmp - <(iconv -f UTF-8 -t CP1251 long-line.utf8) && (( \$(cat rss) < $rss_bound ))"
# The same code page on both sides converts like any other pair: invalid input is replaced.
row 0 "" "" "printf 'caf\\xc3\\xa9 \\xff\\xe2\\x82' | halctl convert --from UTF-8 --to UTF-8 |
  cmp - <(printf 'caf\\xc3\\xa9 \\xef\\xbf\\xbd\\xef\\xbf\\xbd\\xef\\xbf\\xbd')"
row 0 "" "" "printf 'a\\xaa' | halctl convert --from 1253 --to 1253 | cmp - <(printf 'a?')"
# A NUL byte passes through.
row 0 "" "" "printf 'a\\x00\\xe9' | halctl convert --from 1252 --to UTF-8 | cmp - <(printf 'a\\x00\\xc3\\xa9')"

row 2 "" "" "halctl convert --from 1252 --to 1200 < /dev/null"
row 2 "" "" "halctl convert --from 1252 < /dev/null"
row 1 "" "" "halctl convert --from 1252 --to 65001 missing"
row 1 "" "" "halctl --device nokey os-version"
