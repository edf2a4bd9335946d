#!/usr/bin/env bash
# halctl as a person runs it: outputs, diagnostics and exit codes of each command.
# Usage: halctl_test.sh HALCTL
set -u
halctl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# expect CODE COMMAND... : the exit code and, with EXPECT_OUT set, a line of standard output.
expect() {
  local code=$1
  shift
  local out
  out=$("$@" 2>"$work/err")
  local status=$?
  if [[ $status -ne $code ]] || [[ -n ${EXPECT_OUT:-} && "$out" != *"$EXPECT_OUT"* ]]; then
    echo "FAILED: $* -> $status (wanted $code) out: $out err: $(cat "$work/err")"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

cat > "$work/device" <<'PROFILE'
backlight.level = 2
usb.status = 3
sd.cid = 035344414747434580DD1C1144011300
memory.avail_virtual = 1048575
PROFILE
printf 'sd.cid = none\npower.suspend = refuse\n' > "$work/nocard"

EXPECT_OUT="version: ZUVEK_9" expect 0 "$halctl" info
EXPECT_OUT="brightness: 23%" expect 0 "$halctl" --device "$work/device" info
EXPECT_OUT="usb cable to pc: yes" expect 0 "$halctl" --device "$work/device" info
EXPECT_OUT="035344414747434580DD1C1144011355" expect 0 "$halctl" --device "$work/device" sd-cid
EXPECT_OUT="1023 KiB" expect 0 "$halctl" --device "$work/device" memory
EXPECT_OUT="100" expect 0 "$halctl" brightness 100
EXPECT_OUT="off" expect 0 "$halctl" display off
EXPECT_OUT="function mode: yes" expect 0 "$halctl" usb mode 3
EXPECT_OUT="halctl" expect 0 "$halctl" --version
EXPECT_OUT="sd-cid" expect 0 "$halctl" --help
expect 1 "$halctl" --device "$work/nocard" sd-cid
expect 1 "$halctl" --device "$work/nocard" suspend
expect 2 "$halctl"
expect 2 "$halctl" frobnicate
expect 2 "$halctl" --bogus info
expect 2 "$halctl" brightness 101
expect 2 "$halctl" brightness 5x
expect 2 "$halctl" backlight dim
expect 2 "$halctl" usb mode 256
expect 3 "$halctl" --lib "$work/missing.so" info
if ! grep -q "missing.so" "$work/err"; then
  echo "FAILED: the loader's message names the file"
  failed=$((failed + 1))
fi
# A bad profile line is reported once, naming file and line, and the device keeps its default.
printf 'backlight.level = 12\n' > "$work/bad"
EXPECT_OUT="brightness: 56%" expect 0 "$halctl" --device "$work/bad" info
if [[ $(grep -c "$work/bad:1: bad value '12' for backlight.level" "$work/err") -ne 1 ]]; then
  echo "FAILED: the bad profile line is reported once: $(cat "$work/err")"
  failed=$((failed + 1))
fi
# gps: a capture replayed through a pseudo-terminal, its damaged sentence named, the counts.
captures="$(dirname "$0")/../../testdata/gps"
EXPECT_OUT='nmea bad $GPGSV,3,3,11,24,51,098,,110,50,31,60,230,46*4B' \
  expect 0 "$halctl" gps --replay "$captures/com-1289.log"
if ! grep -q "nmea: 97 ok, 1 bad, 0 incomplete" "$work/err"; then
  echo "FAILED: gps counts: $(cat "$work/err")"
  failed=$((failed + 1))
fi
EXPECT_OUT='{"kind":"ubx","ok":"incomplete","class":10,"id":9,"length":60}' \
  expect 0 "$halctl" gps --json --replay "$captures/ublox8-uniqid-monhw.log"
expect 2 "$halctl" gps --replay
expect 2 "$halctl" gps COM1 --replay "$captures/com-1289.log"
expect 2 "$halctl" gps --baud fast
expect 1 "$halctl" gps --replay "$work/missing.log"
expect 1 "$halctl" gps "$work/no-such-tty" --seconds 1
if ! grep -q "cannot open $work/no-such-tty at 9600 baud (lasterror= 2)" "$work/err"; then
  echo "FAILED: gps names the port it could not open: $(cat "$work/err")"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
