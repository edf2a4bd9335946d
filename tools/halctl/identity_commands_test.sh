#!/usr/bin/env bash
# halctl's identity commands end to end: md5 against md5sum (and md5sum -c on its output), the
# device's code decoded back to the machine identifier, a code under another key refused, and the
# base-32 codec both ways. Usage: identity_commands_test.sh PATH-TO-HALCTL
set -euo pipefail
halctl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
for n in $(seq 0 200); do head -c "$n" /dev/urandom > "len$n"; done
head -c 3000000 /dev/urandom > large
printf 'x' > 'back\slash'
printf 'y' > "$(printf 'line\nfeed')"
files=(len* large 'back\slash' "$(printf 'line\nfeed')")
"$halctl" md5 "${files[@]}" > ours.md5
md5sum "${files[@]}" > expected.md5
cmp ours.md5 expected.md5 || fail "halctl md5 differs from md5sum"
md5sum -c --quiet ours.md5 || fail "md5sum -c refuses halctl's lines"
[[ $("$halctl" md5 < len100) == "$(md5sum < len100)" ]] || fail "md5 of standard input"
if "$halctl" md5 missing-file 2>/dev/null; then fail "a missing file did not fail"; fi

if [[ -r /etc/machine-id ]]; then
  code=$("$halctl" id)
  [[ ${#code} -eq 56 ]] || fail "code of ${#code} characters: $code"
  expected=$(cut -c9-20 /etc/machine-id | tr a-f A-F)
  [[ $("$halctl" id | "$halctl" id decode) == "$expected" ]] || fail "decoded identifier"
  typed=$(echo "$code" | tr 'A-Z' 'a-z' | sed 's/..../&-/g; s/-$//')
  [[ $("$halctl" id decode "$typed") == "$expected" ]] || fail "typed form not accepted"
  printf 'another-key-of-26-letters!\n' > other.key
  other=$(VORELHAL_MACHINE_KEY_FILE=other.key "$halctl" id)
  if out=$("$halctl" id decode "$other" 2>/dev/null); then fail "a code under another key decoded"; fi
  [[ $out == invalid ]] || fail "another key's code gave: $out"
  [[ $(VORELHAL_MACHINE_KEY_FILE=other.key "$halctl" id decode "$other") == "$expected" ]] ||
    fail "decoding under the key file's key"
  printf 'short\n' > short.key
  if VORELHAL_MACHINE_KEY_FILE=short.key "$halctl" id > /dev/null 2>&1; then fail "a short key served"; fi
fi

[[ $("$halctl" base32 encode 0102) == W4XWWWWW ]] || fail "base32 encode"
[[ $("$halctl" base32 decode w4xw-wwww) == 0102 ]] || fail "base32 decode"
set +e
"$halctl" base32 decode 'W*WW' > /dev/null 2>&1; [[ $? -eq 1 ]] || fail "invalid code exit code"
"$halctl" base32 > /dev/null 2>&1; [[ $? -eq 2 ]] || fail "usage exit code"
echo "ok"
