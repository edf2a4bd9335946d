# Sourced by scripts/check-install and scripts/check-packages: the simulated device the installed
# consumer (packaging/consumer) runs on, and `check HOW PROGRAM`, which runs it and fails unless it
# prints what that device should give. Needs $work, a temporary folder of the caller's.
cat > "$work/device.txt" <<'PROFILE'
backlight.level = 9
usb.status = 3
sd.cid = 035344414747434580DD1C1144011355
PROFILE
export VORELHAL_DEVICE=$work/device.txt
unset LD_LIBRARY_PATH
expected='init: ok
fnVorelHAL: 42
brightness: 100%
usb cable to pc: yes
sd cid: 035344414747434580DD1C1144011355'

check() {
  local how=$1 program=$2 output
  output=$("$program")
  if [[ "$output" != "$expected" ]]; then
    printf '%s: the consumer built with %s printed\n%s\ninstead of\n%s\n' \
      "${check_label:-install check}" "$how" "$output" "$expected" >&2
    exit 1
  fi
  echo "${check_label:-install check}: consumer built with $how runs"
}
