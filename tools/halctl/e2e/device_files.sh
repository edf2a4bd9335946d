# halctl with device profiles and state files that are not what they seem: each refused with its
# exit code and a message naming the path and the reason, nothing on standard output, and the file
# itself left exactly as it was; a damaged state file kept aside under a name of its own.
work=$PWD

# A profile that shares the device through the state file at $1.
profile_for() {
  printf 'state = %s\n' "$1" > "$work/profile"
  echo "$work/profile"
}

# Profiles that are not profiles: halctl stops (the library alone would use the defaults).
mkdir "$work/dir"
mkfifo "$work/fifo"
truncate -s 2M "$work/huge"
row 1 "halctl: cannot read the device profile $work/dir: is a directory" "$NOTHING" \
  "halctl --device $work/dir info"
row 1 "halctl: cannot read the device profile $work/fifo: not a regular file" "$NOTHING" \
  "halctl --device $work/fifo info"
row 1 "halctl: cannot read the device profile /dev/zero: not a regular file" "$NOTHING" \
  "halctl --device /dev/zero info"
row 1 "halctl: cannot read the device profile $work/huge: too large (over 1048576 bytes)" \
  "$NOTHING" "halctl --device $work/huge info"
row 1 "halctl: cannot read the device profile $work/missing: No such file or directory" \
  "$NOTHING" "halctl --device $work/missing info"
row 1 "halctl: cannot read the device profile $work/missing" "$NOTHING" \
  "VORELHAL_DEVICE=$work/missing halctl info"
# A profile from an editor that writes a byte order mark and CR LF.
printf '\xEF\xBB\xBFusb.status = 3\r\nbacklight.level = 2\r\n' > "$work/edited"
row 0 "" "usb status: 3" "halctl --device $work/edited info"

# State files that are not state files: every command that changes the device fails, and says why.
changes=("device set usb.status=3" "brightness 80" "backlight off" "display off" "usb mode 3"
  "suspend")
# refused STATE REASON: each change and the show refused, the state file untouched.
refused() {
  local state=$1 reason=$2 profile
  profile=$(profile_for "$state")
  for change in "${changes[@]}"; do
    row 1 "$reason" "$NOTHING" "halctl --device $profile $change"
  done
  row 1 "$reason" "$NOTHING" "halctl --device $profile device"
  row 0 "" "" "test ! -e $state.bad"
}
mkdir "$work/state-dir"
refused "$work/state-dir" "$work/state-dir: is a directory"
row 0 "" "" "test -d $work/state-dir"
mkfifo "$work/state-fifo"
refused "$work/state-fifo" "$work/state-fifo: not a regular file"
row 0 "" "" "test -p $work/state-fifo"
echo "someone's notes" > "$work/notes"
ln -s "$work/notes" "$work/state-link"
refused "$work/state-link" "$work/state-link: is a symbolic link"
row 0 "" "" "test -L $work/state-link"
row 0 "" "" "grep -qx \"someone's notes\" $work/notes"
truncate -s 2M "$work/state-huge"
refused "$work/state-huge" "$work/state-huge: too large (over 1048576 bytes)"
row 0 "" "" "test \$(stat -c %s $work/state-huge) -eq 2097152"
if [[ $(id -u) -eq 0 ]] && mknod "$work/state-device" c 1 3; then
  refused "$work/state-device" "$work/state-device: not a regular file"
  row 0 "" "" "test -c $work/state-device"
else
  skip "a character device as the state file: making a device node needs root"
fi

# State files that cannot be written: a missing folder, a path under a regular file, a lock
# another process holds. (Permissions would not stop a test that runs as root.)
lock_refused="cannot open the device state's lock"
refused "$work/no-folder/state" \
  "$work/no-folder/state.lock: $lock_refused (No such file or directory)"
refused "$work/notes/state" "cannot read the device state $work/notes/state: Not a directory"
row 0 "" "" "halctl --device $(profile_for "$work/state") device set usb.status=2"
# The holder is the locking process itself, so killing it releases the lock.
(exec 9>"$work/state.lock" && flock 9 && exec sleep 60) &
holder=$!
sleep 0.2
row 1 "$work/state.lock: another process has held the device state's lock" "$NOTHING" \
  "halctl --device $(profile_for "$work/state") device set usb.status=3"
kill "$holder"
wait "$holder" 2>/dev/null
holder=
# A change refused for the lock is not made.
row 0 "" "" "grep -qx 'usb.status = 2' $work/state"

# A damaged state file, twice: each kept under its own name, the profile's values in its place.
profile=$(profile_for "$work/state")
format_line="# VorelHAL simulated device state, format 1"
printf '%s\nfirst damage\n' "$format_line" > "$work/state"
row 0 "kept as $work/state.bad," "" "halctl --device $profile device"
printf '%s\nsecond damage\n' "$format_line" > "$work/state"
row 0 "kept as $work/state.bad.1," "" "halctl --device $profile device"
row 0 "" "" "grep -qx 'first damage' $work/state.bad"
row 0 "" "" "grep -qx 'second damage' $work/state.bad.1"
row 0 "" "" "halctl --device $profile device set usb.status=3"
row 0 "" "" "grep -qx 'usb.status = 3' $work/state"
