# halctl changes the simulated device that other processes reach through the library, through the
# profile's state file, and the other way round; bad settings change nothing and read like the
# profile reader's.
printf 'state = device.state\n' > shared
exact 0 $'usb.status = 3\nsd.cid = none' "halctl --device $PWD/shared device set usb.status=3 sd.cid=none 2>&1"
row 0 "" "cable to pc: yes" "halctl --device $PWD/shared usb"
row 1 "" "" "halctl --device $PWD/shared sd-cid"
# And back: what another process sets, device shows.
row 0 "" "" "halctl --device $PWD/shared brightness 100"
for line in "profile: $PWD/shared" "state file: $PWD/device.state" "backlight.level = 9" \
            "usb.status = 3"; do
  row 0 "" "" "halctl --device $PWD/shared device | grep -qxF '$line'"
done

printf 'state = two.state\nusb.status = 2\n' > two
for case in \
  "2|halctl: bad value '10' for backlight.level: expected a level 0..9|device set usb.status=0 backlight.level=10" \
  "2|halctl: unknown key 'display.glow'|device set usb.status=0 display.glow=on" \
  "2|halctl: the state file is named by the device profile only|device set usb.status=0 state=/tmp/elsewhere" \
  "2|halctl: expected KEY=VALUE, not usb.status\nusage: halctl device [set KEY=VALUE...]|device set usb.status" \
  "2|halctl: expected KEY=VALUE after set\nusage: halctl device [set KEY=VALUE...]|device set"; do
  IFS='|' read -r code text args <<< "$case"
  exact "$code" "$(printf '%b' "$text")" "halctl --device two $args 2>&1"
  row 0 "" "" "halctl --device two device | grep -qx 'usb.status = 2'"
done

# Without a state file there is nothing to share.
printf 'usb.status = 2\n' > alone
row 1 "names no state file" "" "halctl --device alone device set usb.status=3"
row 0 "" "" "halctl --device alone device | grep -qzF $'state file: none (this process only)\nbacklight.level = 5\n'"
