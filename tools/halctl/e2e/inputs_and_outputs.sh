# halctl's readers given inputs that are not what they seem (a directory, a FIFO, a device node, a
# symlink, a huge file, a missing one), standard output that cannot be written, and the exit code
# and message of each failure. No message quotes a long input whole.
STDERR_LIMIT=500
mkdir dir
mkfifo fifo
printf 'abc' > abc
ln -s dir link-dir
ln -s abc link-file
ln -s missing dangling
head -c 5000 /dev/zero | tr '\0' k > big-key
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' a > big-text
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' a > long-line
yes abcdefg | head -c $((16 * 1024 * 1024 + 8)) > many-lines
truncate -s 64M huge
huge_md5=$(md5sum < huge | cut -d' ' -f1)
printf 'kernel.uuid = 00112233445566778899AABBCCDDEEFF\n' > device
code=$(halctl --device device id)
for _ in $(seq 20000); do echo "$code"; done > codes
{ head -c $((1024 * 1024)) /dev/zero | tr '\0' A; printf '\n%s\n' "$code"; } > long-code
abc_md5=900150983cd24fb0d6963f7d28e17f72
long=$(head -c 100000 /dev/zero | tr '\0' x)
# A FIFO's writer, given up on if nobody opens the FIFO to read.
feed_fifo="timeout 10 sh -c 'printf abc > fifo' &"

# md5: streamed; an input it cannot read is reported and the others still digested.
row 1 "halctl: dir: is a directory" "" "halctl md5 dir"
row 1 "halctl: standard input: is a directory" "" "halctl md5 < dir"
row 1 "halctl: missing: No such file or directory" "" "halctl md5 missing"
row 1 "halctl: link-dir: is a directory" "$abc_md5  abc" "halctl md5 link-dir abc"
row 1 "halctl: dangling: No such file or directory" "" "halctl md5 dangling"
row 0 "" "d41d8cd98f00b204e9800998ecf8427e  /dev/null" "halctl md5 /dev/null"
row 0 "" "$abc_md5  fifo" "$feed_fifo halctl md5 fifo"
row 0 "" "$abc_md5  -" "cat abc | halctl md5"
row 0 "" "$abc_md5  link-file" "halctl md5 link-file"
row 0 "" "$huge_md5  huge" "halctl md5 huge"

# cipher: the key file must be a regular file of at most 4 KiB; standard input at most 1 MiB.
keyed="echo t | halctl cipher NSM encrypt --key-file"
for file in dir link-dir; do
  row 1 "halctl: key file $file: is a directory" "" "$keyed $file"
done
for file in fifo /dev/null; do
  row 1 "halctl: key file $file: not a regular file" "" "$keyed $file"
done
row 1 "halctl: key file missing: No such file or directory" "" "$keyed missing"
row 1 "halctl: key file big-key: too large (over 4096 bytes)" "" "$keyed big-key"
row 0 "" "" "$keyed link-file"
row 1 "halctl: standard input: is a directory" "" "halctl cipher MD5 digest < dir"
row 1 "halctl: standard input: too large (over 1048576 bytes)" "" \
  "halctl cipher MD5 digest < big-text"
row 0 "" "D41D8CD98F00B204E9800998ECF8427E" "halctl cipher MD5 digest < /dev/null"
row 0 "" "900150983CD24FB0D6963F7D28E17F72" "$feed_fifo halctl cipher MD5 digest < fifo"
# Byte 190 of a text of 'a's shifts to 0, where crypt23 ends its result.
row 1 "halctl: crypt23: a byte shifted to 0 and ended the text there: kept 190 of 200 bytes" "" \
  "printf '%0200d' 0 | tr 0 a | halctl cipher crypt23 encrypt"

# convert: streamed in blocks, a line of any length; with --json the whole input at most 16 MiB.
convert="halctl convert --from 1252 --to UTF-8"
row 1 "halctl: dir: is a directory" "" "$convert dir"
row 1 "halctl: standard input: is a directory" "" "$convert < dir"
row 1 "halctl: missing: No such file or directory" "" "$convert missing"
row 1 "halctl: link-dir: is a directory" "" "$convert link-dir"
row 0 "" "abc" "$feed_fifo $convert fifo"
row 0 "" "" "$convert /dev/null"
row 0 "" "" "$convert long-line | cmp - long-line"
row 0 "" "" "$convert many-lines | cmp - many-lines"
row 1 "halctl: many-lines: too large for one JSON object (over 16777216 bytes)" "" \
  "$convert --json many-lines"

# id decode: standard input a line at a time; a line longer than any code is judged by its start.
row 1 "halctl: standard input: is a directory" "" "halctl id decode < dir"
row 0 "" "" "halctl id decode < /dev/null"
row 1 "halctl: invalid code $(printf 'A%.0s' {1..40})...: longer than any code (over 1024 bytes)" \
  "445566778899" "halctl --device device id decode < long-code"
row 1 "halctl: invalid code ${long:0:40}...: the length of no identity code" "invalid" \
  "halctl id decode $long"

# gps --replay: the capture is streamed into the pseudo-terminal.
row 1 "halctl: dir: is a directory" "" "halctl gps --replay dir"
row 1 "halctl: missing: No such file or directory" "" "halctl gps --replay missing"
row 1 "halctl: dangling: No such file or directory" "" "halctl gps --replay dangling"
row 1 "halctl: link-dir: is a directory" "" "halctl gps --replay link-dir"
row 0 "nmea: 0 ok, 0 bad, 0 incomplete" "" "halctl gps --replay /dev/null"
row 0 "nmea: 1 ok" "nmea ok \$GP*17" \
  "timeout 10 sh -c 'printf \"\\\$GP*17\\r\\n\" > fifo' & halctl gps --replay fifo"
row 2 "usage: halctl gps" "" "halctl gps --replay"

# Arguments are quoted by their start only.
row 2 "halctl: not hexadecimal bytes: ${long:0:40}..." "" "halctl base32 encode $long"
row 2 "halctl: unknown code page ${long:0:40}..." "" "halctl convert --from $long --to 1252 abc"
row 2 "halctl: unknown cipher ${long:0:40}..." "" "halctl cipher $long encrypt < abc"
row 2 "halctl: unknown command ${long:0:40}..." "" "halctl $long"
row 2 "halctl: --baud: not an integer: '${long:0:40}...'" "" "halctl gps --baud $long"

if [[ $(id -u) -eq 0 ]] && mknod chardev c 1 3 2> /dev/null; then
  row 0 "" "d41d8cd98f00b204e9800998ecf8427e  chardev" "halctl md5 chardev"
  row 1 "halctl: key file chardev: not a regular file" "" "$keyed chardev"
else
  skip "a character device as md5's input and as a key file: making a device node needs root"
fi

# Standard output that cannot be written fails every command, with the reason.
full="halctl: standard output: No space left on device"
for command in "info" "brightness" "backlight on" "display" "usb" "suspend" "memory" "sd-cid" \
               "id" "--device device id decode < codes" "md5 abc" "base32 encode 0102" \
               "cipher MD5 digest < abc" "$convert abc" "gps --replay $captures/com-1289.log" \
               "--help" "--version" "info --json"; do
  row 1 "$full" "" "halctl ${command#halctl } > /dev/full"
done
row 1 "halctl: standard output: Bad file descriptor" "" "halctl info >&-"
# A reader that goes away ends halctl as it ends cat: by SIGPIPE (status 141), without a message
# (more output than a pipe holds).
row 141 "$NOTHING" "" "halctl --device device id decode < codes | head -c 1 > /dev/null"
row 141 "$NOTHING" "" \
  "halctl md5 \$(for i in \$(seq 5000); do echo abc; done) | head -c 1 > /dev/null"
