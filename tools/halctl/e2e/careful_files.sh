# What halctl and an application that loads the library do with the descriptors, variables and
# files the process is handed: a closed standard descriptor never becomes one of the library's
# files, a set-user-ID process takes no file from its caller's environment, and a state file keeps
# its mode and owner, is read from a folder the process cannot write, and is never someone else's
# file. Needs HAL_APPLICATION (the small application of testing/) in the environment.
work=$PWD
application=$(realpath "$HAL_APPLICATION")
libraries=$(realpath "$(dirname "$(command -v halctl)")/../lib")
format_line="# VorelHAL simulated device state, format 1"

# only_state FILE: FILE is a whole state file and holds nothing else; its lock holds nothing.
only_state() {
  [[ $(head -n 1 "$1") == "$format_line" ]] && ! grep -q -e application -e halctl "$1" &&
    [[ ! -s $1.lock ]] && ! compgen -G "$1.tmp*" > /dev/null
}
export -f only_state
export format_line

# Each standard descriptor closed in turn, for halctl and for the application, each changing the
# shared state: the lock and the state file hold only their own content.
printf 'state = closed.state\n' > closed.txt
level=1
for closing in '<&-' '>&-' '2>&-'; do
  level=$((level + 1))
  rm -f closed.state closed.state.lock
  code=0
  [[ $closing == '>&-' ]] && code=1
  row $code "" "" "halctl --device $work/closed.txt device set backlight.level=$level $closing"
  row 0 "" "" "only_state $work/closed.state && grep -qx 'backlight.level = $level' $work/closed.state"
  rm -f closed.state closed.state.lock
  row 0 "" "" "VORELHAL_DEVICE=$work/closed.txt $application $libraries 100 $closing"
  row 0 "" "" "only_state $work/closed.state && grep -qx 'backlight.level = 9' $work/closed.state"
done
row 1 "halctl: standard output: Bad file descriptor" "" "halctl brightness >&-"

# An application gets the rest of a profile with bad lines, and one line for each problem.
printf 'backlight.level = 0\nusb.status = 3x\nbogus = 1\n' > bad-lines.txt
row 0 "bogus" "brightness 1" "VORELHAL_DEVICE=$work/bad-lines.txt $application $libraries"
row 0 "" "" "[[ \$(VORELHAL_DEVICE=$work/bad-lines.txt $application $libraries 2>&1 >/dev/null |
                grep -c '^$work/bad-lines.txt:') -eq 2 ]]"

# An application that loads and unloads the library 3,000 times grows by at most 100 bytes a
# cycle. A sanitizer build keeps freed blocks back, so there the cycles only have to run.
cycle_bound=100
grep -q 'libasan\|libtsan' <<< "$(ldd "$application")" && cycle_bound=1000000
row 0 "" "" "(( \$($application $libraries cycles 3000 | cut -d' ' -f1) <= $cycle_bound ))"

# A state file that is someone's own file, or the profile itself, is refused and left as it is.
printf "someone's notes\n" > notes.txt
cp notes.txt notes.copy
printf 'state = notes.txt\n' > notes-profile.txt
row 0 "cannot read the device state $work/notes.txt: not a device state file" "usb status: 0" \
  "halctl --device $work/notes-profile.txt info"
row 1 "$work/notes.txt: not a device state file" "$NOTHING" \
  "halctl --device $work/notes-profile.txt device set usb.status=3"
row 0 "" "" "cmp -s $work/notes.txt $work/notes.copy && test ! -e $work/notes.txt.bad"
printf 'usb.status = 3\nstate = itself.txt\n' > itself.txt
cp itself.txt itself.copy
row 1 "$work/itself.txt: the state file $work/itself.txt is the profile itself" "$NOTHING" \
  "halctl --device $work/itself.txt device set usb.status=4"
row 0 "" "" "cmp -s $work/itself.txt $work/itself.copy"

# A registry text that no caller's buffer need hold is refused in a profile and in a state file,
# and the message does not repeat it.
printf 'registry.ident.desc = %s\n' "$(head -c 300000 /dev/zero | tr '\0' a)" > long-desc.txt
STDERR_LIMIT=400 row 1 "expected UTF-8 text of at most 127 bytes" "$NOTHING" \
  "halctl --device $work/long-desc.txt os-version"
printf 'state = long.state\nregistry.ident.desc = short\n' > long-state.txt
row 0 "" "" "halctl --device $work/long-state.txt device"
{
  grep -v '^registry.ident.desc' long.state
  printf 'registry.ident.desc = %s\n' "$(head -c 300000 /dev/zero | tr '\0' a)"
} > long.state.new
mv long.state.new long.state
STDERR_LIMIT=400 row 0 "kept as $work/long.state.bad" "short" \
  "halctl --device $work/long-state.txt os-version"

# A file another process left at any temporary name does not stop a change.
printf 'state = busy.state\n' > busy.txt
printf 'not mine\n' > busy.state.tmp
row 0 "" "" "halctl --device $work/busy.txt device set usb.status=3"
row 0 "" "" "grep -qx 'not mine' $work/busy.state.tmp && grep -qx 'usb.status = 3' $work/busy.state"

# An application reads the profile at its first device call, and once: one line for a missing one.
exact 0 1 "VORELHAL_DEVICE=missing.txt $application $libraries 2>&1 > /dev/null | grep -c 'cannot read the device profile missing.txt'"

# The rest needs a second user: root runs these, as root and as nobody.
if [[ $(id -u) -ne 0 ]]; then
  skip "the set-user-ID, owner and read-only folder cases: they need root"
  return 0
fi
chmod 755 "$work"
mkdir "$work/install"
cp -a "$(dirname "$(command -v halctl)")" "$libraries" "$work/install/"
cp "$application" "$work/install/bin/"
as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
nobody_halctl="$as_nobody $work/install/bin/halctl"

# A set-user-ID application started by an ordinary user ignores VORELHAL_DEVICE, which the same
# application without the bit reads. (The copies under $work are reachable by nobody, unlike a
# build folder inside a private one.)
printf 'backlight.level = 0\n' > dim.txt
chmod 644 dim.txt
row 0 "" "brightness 1" \
  "VORELHAL_DEVICE=$work/dim.txt $as_nobody $work/install/bin/hal_application $work/install/lib"
chmod 4755 "$work/install/bin/hal_application"
default=$($work/install/bin/hal_application "$work/install/lib" 2> /dev/null)
row 0 "VORELHAL_DEVICE ignored: this process runs with more privilege than its caller" \
  "$default" "VORELHAL_DEVICE=$work/dim.txt $as_nobody $work/install/bin/hal_application $work/install/lib"

# A change by root keeps the mode and owner of an ordinary user's state file.
mkdir -m 1777 "$work/shared"
printf 'state = owned.state\n' > shared/owned.txt
$nobody_halctl --device "$work/shared/owned.txt" device set usb.status=1 > /dev/null
chmod 600 shared/owned.state
row 0 "" "" "halctl --device $work/shared/owned.txt device set usb.status=2"
row 0 "" "600 nobody usb.status = 2" \
  "echo \$(stat -c '%a %U' $work/shared/owned.state) \$(grep usb.status $work/shared/owned.state)"

# A state file the process may not write takes no change, and says why.
printf 'state = roots.state\n' > shared/roots.txt
halctl --device "$work/shared/roots.txt" device set usb.status=1 > /dev/null
cp shared/roots.state shared/roots.copy
row 1 "$work/shared/roots.state: cannot write the device state (Permission denied)" "$NOTHING" \
  "$nobody_halctl --device $work/shared/roots.txt device set usb.status=3"
row 0 "" "" "cmp -s $work/shared/roots.state $work/shared/roots.copy"

# A folder the process cannot write: the state is read without the lock that cannot be made, and
# a change names the real cause.
mkdir "$work/readonly"
printf 'state = ro.state\n' > readonly/ro.txt
halctl --device "$work/readonly/ro.txt" device set usb.status=3 > /dev/null
rm readonly/ro.state.lock
row 0 "" "usb status: 3" "$nobody_halctl --device $work/readonly/ro.txt info"
row 1 "$work/readonly/ro.state.lock: cannot open the device state's lock (Permission denied)" \
  "$NOTHING" "$nobody_halctl --device $work/readonly/ro.txt device set usb.status=4"
row 0 "" "" "grep -qx 'usb.status = 3' $work/readonly/ro.state"
