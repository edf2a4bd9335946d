# gpsd reads a served capture as it reads a receiver: started by this table in the foreground on a
# private control socket and port, waiting for a client as it does by default (no -n), and, run as
# root, opening the terminal only after it has dropped its privileges. gpspipe's TPV reports must
# carry the capture's positions.
if ! command -v gpsd > /dev/null || ! command -v gpspipe > /dev/null; then
  echo "gps_gpsd: skipped: gpsd and gpspipe are missing (scripts/test installs gpsd, gpsd-clients)"
  exit 77
fi
capture=$captures/com-1289.log
printf 'state = state\n' > dev.txt
# The positions of the capture's fixes, to 6 decimals: RMC sentences with status A.
awk -F, '$1 ~ /RMC$/ && $3 == "A" {
  lat = int($4 / 100) + ($4 % 100) / 60; if ($5 == "S") lat = -lat
  lon = int($6 / 100) + ($6 % 100) / 60; if ($7 == "W") lon = -lon
  printf "%.6f %.6f\n", lat, lon }' "$capture" | sort -u > positions
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

halctl --device dev.txt gps serve --replay "$capture" --loop --rate 2000 > served 2> served.err &
holder=$!
for _ in $(seq 100); do [[ -s served ]] && break; sleep 0.05; done
tty=$(head -1 served)
timeout 60 gpsd -N -F "$PWD/gpsd.sock" -S "$port" "$tty" 2> gpsd.err &
gpsd_pid=$!
# gpsd ends with the table, however it ends, then run.sh's own clean-up runs.
run_sh_exit=$(trap -p EXIT | sed "s/^trap -- '\(.*\)' EXIT\$/\1/")
trap 'kill "$gpsd_pid" 2> /dev/null; wait "$gpsd_pid" 2> /dev/null; '"$run_sh_exit" EXIT
for _ in $(seq 100); do [[ -S gpsd.sock ]] && break; sleep 0.05; done

# Every TPV with a fix is at one of the capture's positions, and some come within 20 s.
row 0 "" "" "timeout 20 gpspipe -w -n 60 127.0.0.1:$port |
  jq -r 'select(.class == \"TPV\" and .mode >= 2) | \"\\(.lat) \\(.lon)\"' |
  awk '{ printf \"%.6f %.6f\\n\", \$1, \$2 }' > fixes
  [[ -s fixes && -z \$(sort -u fixes | comm -23 - positions) ]]"
row 0 "" "" "! grep -i 'permission denied' gpsd.err"
