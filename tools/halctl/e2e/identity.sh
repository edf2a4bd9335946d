# halctl's identity commands: md5 against md5sum (and md5sum -c on its output), the device's code
# decoded back to the machine identifier, a code under another key refused, and the base-32 codec
# both ways.
for n in $(seq 0 200); do head -c "$n" /dev/urandom > "len$n"; done
head -c 3000000 /dev/urandom > large
printf 'x' > 'back\slash'
printf 'y' > "$(printf 'line\nfeed')"
files="len* large 'back\\slash' \"\$(printf 'line\\nfeed')\""
printf 'another-key-of-26-letters!\n' > other.key
printf 'short\n' > short.key

row 0 "" "" "cmp <(halctl md5 $files) <(md5sum $files)"
row 0 "" "" "halctl md5 $files > ours.md5 && md5sum -c --quiet ours.md5"
row 0 "" "" "[[ \$(halctl md5 < len100) == \"\$(md5sum < len100)\" ]]"
row 1 "" "" "halctl md5 missing-file"

if [[ -r /etc/machine-id ]]; then
  code=$(halctl id)
  expected=$(cut -c9-20 /etc/machine-id | tr a-f A-F)
  typed=$(echo "$code" | tr 'A-Z' 'a-z' | sed 's/..../&-/g; s/-$//')
  other=$(VORELHAL_MACHINE_KEY_FILE=other.key halctl id)
  row 0 "" "" "[[ \$(halctl id | wc -L) -eq 56 ]]"
  exact 0 "$expected" "halctl id | halctl id decode"
  exact 0 "$expected" "halctl id decode $typed"
  # A code under another key.
  exact 1 invalid "halctl id decode $other"
  exact 0 "$expected" "VORELHAL_MACHINE_KEY_FILE=other.key halctl id decode $other"
  row 1 "" "" "VORELHAL_MACHINE_KEY_FILE=short.key halctl id"
fi

exact 0 W4XWWWWW "halctl base32 encode 0102"
exact 0 0102 "halctl base32 decode w4xw-wwww"
row 1 "" "" "halctl base32 decode 'W*WW'"
row 2 "" "" "halctl base32"
