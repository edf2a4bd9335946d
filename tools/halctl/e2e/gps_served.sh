# gps serve read by programs that know nothing of it: cat's plain open and read gets the capture's
# receiver bytes, the terminal is a serial port's (root:dialout 0660), a served port has one
# server and its mapping lives no longer than it, and a state file of another user maps nothing.
capture=$captures/com-1289.log
# The capture less its leading comment lines: what a receiver would have sent.
awk 'body || !/^#/ { body = 1; print }' "$capture" > body
# COM3 falls back to a port that does not exist, so a mapping that is ignored shows as a failure.
printf 'state = state\nserial.com3 = %s/no-such-port\n' "$PWD" > dev.txt

# serve ARGS...: gps serve on COM3 in the background as the holder; tty is its terminal.
serve() {
  # Emptied here, not by the redirection: the background shell may truncate it only after the wait
  # below has read the last server's path.
  : > served
  halctl --device dev.txt gps serve --replay "$capture" --port COM3 "$@" > served 2> served.err &
  holder=$!
  for _ in $(seq 100); do [[ -s served ]] && break; sleep 0.05; done
  tty=$(head -1 served)
  [[ -n $tty ]] || echo "gps_served: the server printed no terminal: $(head -c 300 served.err)"
}
stop_server() {
  kill "-$1" "$holder"
  wait "$holder" 2> /dev/null
  holder=
}

serve
# At the receiver's own pace (960 bytes a second), the first bytes come within 2 s.
row 0 "" "" "timeout 2 cat $tty > got; [[ -s got ]] && cmp -n \$(wc -c < got) got body"
if [[ $(id -u) -eq 0 ]] && getent group dialout > /dev/null; then
  row 0 "" "root:dialout 660" "stat -c '%U:%G %a' $tty"
else
  skip "the terminal's group: only root may give it to group dialout"
fi
row 1 "halctl: gps serve: COM3 is served already, on $tty" "$NOTHING" \
  "halctl --device dev.txt gps serve --replay $capture --port COM3"
row 0 "" "served ports: COM3 = $tty" "halctl --device dev.txt device"
row 0 "" "" "halctl --device dev.txt device --json | lines_satisfy 1 '.served_ports == {COM3: \"$tty\"}'"

if [[ $(id -u) -eq 0 ]]; then
  # The mapping is live, but the file that carries it is another user's.
  chown nobody state
  row 1 "state: it belongs to uid $(id -u nobody), neither this user nor root; its shared COM3 = $tty is ignored" \
    "" "halctl --device dev.txt gps COM3 --seconds 1"
  chown root state
else
  skip "a state file of another user: making one needs root (chown)"
fi

# A server killed at once leaves its mapping behind; the next terminal made may get its name.
stop_server KILL
row 0 "" "serial.com3 = $tty" "cat state"
python3 -c 'import os, pty, time; m, s = pty.openpty(); print(os.ttyname(s), flush=True); time.sleep(60)' \
  > other &
holder=$!
row 1 "state: the shared COM3 = $tty is dropped: no server holds that terminal any more" "" \
  "halctl --device dev.txt gps COM3 --seconds 1"
row 1 "halctl: gps: cannot open COM3" "" "halctl --device dev.txt gps COM3 --seconds 1"
row 0 "" "served ports: none" "halctl --device dev.txt device"
row 1 "" "" "grep serial.com3 state"
stop_server TERM

# A server that ends takes its mapping with it; the whole capture arrives byte for byte.
serve --rate 50000
row 0 "" "" "timeout 3 cat $tty > got; cmp got body"
stop_server TERM
row 1 "" "" "grep serial.com3 state"
