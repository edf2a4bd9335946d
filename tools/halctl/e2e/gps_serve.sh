# gps serve: what it refuses before it serves. Serving itself is tested in gps_serve_test.cc (an
# application's own channel), gps_served.sh (cat, the port's claim) and gps_gpsd.sh (gpsd).
printf 'state = state\n' > shared

row 2 "halctl: --replay is required" "" "halctl gps serve"
row 2 "halctl: not a port to serve on: COM10 (COM1 to COM9)" "" \
  "halctl gps serve --replay $captures/com-1289.log --port COM10"
row 2 "halctl: --baud excludes --rate" "" \
  "halctl gps serve --replay $captures/com-1289.log --baud 4800 --rate 480"
row 1 "halctl: missing.log: No such file or directory" "" "halctl gps serve --replay missing.log"
row 1 "COM3 is shared through the device's state file: give a profile with state = PATH" "" \
  "halctl gps serve --replay $captures/com-1289.log --port COM3"
row 1 "halctl: /dev/stdin: cannot be played again from its start (not a regular file)" "" \
  "echo x | halctl --device shared gps serve --replay /dev/stdin --loop --port 3"
