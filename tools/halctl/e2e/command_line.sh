# halctl's command line as a person types it: one integer grammar for every number, --json
# anywhere, offline commands that read no profile, settings no other process could see, and
# diagnostics that quote an argument by its start with its control characters escaped; each case
# its exit code, standard error and standard output.
STDERR_LIMIT=400
printf 'state = shared.state\n' > shared
printf 'display.power_control = no\n' > no-power-control
printf 'abc' > abc
abc_md5=900150983cd24fb0d6963f7d28e17f72
long=$(head -c 5000 /dev/zero | tr '\0' x)
# 39 bytes and then a two-byte character across the 40th.
split=$(printf 'a%.0s' {1..39})é
head -c $((3 * 1024 * 1024)) /dev/urandom > random
{ head -c $((1024 * 1024)) /dev/zero | tr '\0' a; echo; } > mib-and-lf
{ head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a; echo; } > over-mib-and-lf

# A case is "CODE|STDERR|STDOUT|COMMAND LINE after halctl"; an empty STDERR or STDOUT is not
# checked, and $NOTHING wants it empty.
cases=(
  # Decimal digits with an optional sign, leading zeros decimal (23 % is level 2, 19 % level 1).
  "0|$NOTHING|23|brightness 023"
  "0|$NOTHING|23|brightness +23"
  "0|$NOTHING|usb.function_mode = 10|--device shared usb mode 010 > /dev/null && halctl --device shared device"
  "0|$NOTHING|usb.status = 10|--device shared device set usb.status=010"
  "0|$NOTHING|usb.status = 10|--device shared device set usb.status=+10"
  "0|$NOTHING|backlight.level = 3|--device shared device set backlight.level=+3"
  "2|halctl: bad value '0x10' for usb.status: not an integer|$NOTHING|--device shared device set usb.status=0x10"
  "2|halctl: bad value '1e1' for usb.status: not an integer|$NOTHING|--device shared device set usb.status=1e1"
  "2|halctl: bad value '2147483648' for usb.status: expected a 32-bit integer|$NOTHING|--device shared device set usb.status=2147483648"
  "2|halctl: PERCENT: not an integer: '0x32'|$NOTHING|brightness 0x32"
  "2|halctl: PERCENT: not an integer: ' 50'|$NOTHING|brightness ' 50'"
  "2|halctl: PERCENT: not an integer: '1e1'|$NOTHING|brightness 1e1"
  "2|halctl: PERCENT: not in 0..100: 101|$NOTHING|brightness 101"
  "2|halctl: PERCENT: not in 0..100: 99999999999999999999|$NOTHING|brightness 99999999999999999999"
  "2|halctl: N: not an integer: '0x10'|$NOTHING|usb mode 0x10"
  "2|halctl: --seconds: not an integer: '1e1'|$NOTHING|gps --seconds 1e1"
  "2|halctl: --rate: not in 1..100000000: 0|$NOTHING|gps --replay abc --rate 0"
  "2|halctl: --baud: not an integer: '050.0'|$NOTHING|gps serve --replay abc --baud 050.0"
  # The version as JSON, help as text.
  "0|$NOTHING|{\"halctl_version\":\"|--version --json"
  "0|$NOTHING|usage: halctl|--help --json"
  "0|$NOTHING|Example:|md5 --json --help"
  # The offline commands read no profile, even one that is not there.
  "0|$NOTHING|$abc_md5  abc|--device missing.txt md5 abc"
  "0|$NOTHING|W4XWWWWW|--device missing.txt base32 encode 0102"
  "0|$NOTHING|900150983CD24FB0D6963F7D28E17F72|--device missing.txt cipher MD5 digest < abc"
  "0|$NOTHING|abc|--device missing.txt convert --from 1252 --to UTF-8 abc"
  "0|$NOTHING|$NOTHING|--device missing.txt id decode < /dev/null"
  "0|$NOTHING|complete -o default|--device missing.txt completion bash"
  "1|halctl: cannot read the device profile missing.txt|$NOTHING|--device missing.txt memory"
  # Settings that are each process's own, and arguments of the wrong form.
  "2|halctl: platform is never shared|$NOTHING|--device shared device set platform=linux"
  "2|halctl: linux.root is never shared|$NOTHING|--device shared device set linux.root=/tmp"
  "2|halctl: serial.com3 is never shared|$NOTHING|--device shared device set usb.status=1 serial.com3=/dev/null"
  "2|halctl: expected KEY=VALUE, not foo|$NOTHING|--device shared device set foo"
  "1|halctl: the display did not switch on|$NOTHING|--device no-power-control display on"
  "2|halctl: not hexadecimal bytes: 0G|$NOTHING|base32 encode 0G"
  # Arguments quoted by their first 40 bytes, never half a character, control characters escaped.
  "1|halctl: ${long:0:40}...: File name too long|$NOTHING|md5 $long"
  "1|halctl: cannot read the device profile ${long:0:40}...: File name too long|$NOTHING|--device $long info"
  "1|halctl: key file ${long:0:40}...: File name too long|$NOTHING|cipher NSM encrypt --key-file $long < abc"
  "2|halctl: not hexadecimal bytes: ${split:0:39}...|$NOTHING|base32 encode $split"
  "2|halctl: PERCENT: not an integer: '1\\n2'|$NOTHING|brightness \$'1\\n2'"
  "2|halctl: unknown key 'a\\tb'|$NOTHING|--device shared device set \$'a\\tb=1'"
  "2|halctl: bad value '1\\r2' for usb.status|$NOTHING|--device shared device set usb.status=\$'1\\r2'"
  # A reader that goes away ends halctl quietly, with the status SIGPIPE gives.
  "141|$NOTHING||convert --from 1252 --to UTF-8 random | head -c 10 > /dev/null"
  "141|$NOTHING||gps --replay $captures/com-1289.log --rate 3000 | head -3 > /dev/null"
  # The text of cipher is bounded without its final line feed.
  "0|$NOTHING||cipher MD5 digest < mib-and-lf"
  "1|halctl: standard input: too large (over 1048576 bytes)|$NOTHING|cipher MD5 digest < over-mib-and-lf"
)
for case in "${cases[@]}"; do
  IFS='|' read -r code message output args <<< "$case"
  row "$code" "$message" "$output" "halctl $args"
done
# Nor one the environment names: halctl's own start-up leaves the device unread.
row 0 "$NOTHING" "$abc_md5  abc" "VORELHAL_DEVICE=missing.txt halctl md5 abc"
# --json anywhere among the arguments, gps serve's too (which SIGINT ends with status 0).
serve="timeout --preserve-status -s INT 2 halctl"
for args in "gps serve --replay $captures/com-1289.log --json" \
            "gps --json serve --replay $captures/com-1289.log"; do
  row 0 "" '{"path":"/dev/pts/' "$serve $args"
done
