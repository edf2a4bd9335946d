# halctl as a person runs it: outputs, diagnostics and exit codes of each device command, and of
# the command line itself.
cat > device <<'PROFILE'
backlight.level = 2
usb.status = 3
sd.cid = 035344414747434580DD1C1144011300
memory.avail_virtual = 1048575
PROFILE
printf 'sd.cid = none\npower.suspend = refuse\n' > nocard
printf 'backlight.level = 12\n' > bad

row 0 "" "version: ZUVEK_9" "halctl info"
row 0 "" "brightness: 23%" "halctl --device device info"
row 0 "" "usb cable to pc: yes" "halctl --device device info"
row 0 "" "035344414747434580DD1C1144011355" "halctl --device device sd-cid"
row 0 "" "1023 KiB" "halctl --device device memory"
row 0 "" "100" "halctl brightness 100"
row 0 "" "off" "halctl display off"
row 0 "" "function mode: yes" "halctl usb mode 3"
row 0 "" "halctl" "halctl --version"
row 0 "" "sd-cid" "halctl --help"
row 1 "" "" "halctl --device nocard sd-cid"
row 1 "" "" "halctl --device nocard suspend"
row 2 "" "" "halctl"
row 2 "" "" "halctl frobnicate"
row 2 "" "" "halctl --bogus info"
row 2 "" "" "halctl brightness 101"
row 2 "" "" "halctl brightness 5x"
row 2 "" "" "halctl backlight dim"
row 2 "" "" "halctl usb mode 256"
# The loader's message names the file.
row 3 "missing.so" "" "halctl --lib missing.so info"
# A bad profile line is reported once, naming file and line, however the profile is named; halctl
# then stops, as it does for a profile it cannot read.
row 1 "halctl: the device profile $PWD/bad has lines it cannot take" "$NOTHING" \
  "halctl --device $PWD/bad info"
for named in "--device $PWD/bad" "" ; do
  row 0 "" "" "[[ \$(VORELHAL_DEVICE=$PWD/bad halctl $named info 2>&1 >/dev/null |
                  grep -c \"$PWD/bad:1: bad value '12' for backlight.level\") -eq 1 ]]"
done

# gps: a capture replayed through a pseudo-terminal, its damaged sentence named, the counts.
row 0 "nmea: 97 ok, 1 bad, 0 incomplete" 'nmea bad $GPGSV,3,3,11,24,51,098,,110,50,31,60,230,46*4B' \
  "halctl gps --replay $captures/com-1289.log"
row 0 "" '{"kind":"ubx","ok":"incomplete","class":10,"id":9,"length":60}' \
  "halctl gps --json --replay $captures/ublox8-uniqid-monhw.log"
row 2 "" "" "halctl gps --replay"
row 2 "" "" "halctl gps COM1 --replay $captures/com-1289.log"
row 2 "" "" "halctl gps --baud fast"
row 1 "" "" "halctl gps --replay missing.log"
row 1 "cannot open $PWD/no-such-tty at 9600 baud (lasterror= 2)" "" \
  "halctl gps $PWD/no-such-tty --seconds 1"
