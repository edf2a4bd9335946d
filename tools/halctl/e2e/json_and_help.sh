# halctl's --json and per-command --help for every command: each JSON line parses (with jq), holds
# the fields it should, and shares its field names and values with info's; a failure prints no
# JSON; every command listed by --help has its own help with an example and --json.
cat > device <<'PROFILE'
backlight.level = 2
usb.status = 3
sd.cid = 035344414747434580DD1C1144011300
memory.avail_virtual = 1048575
kernel.uuid = 00112233445566778899AABBCCDDEEFF
registry.ident.desc = Windows CE 4.20
state = device.state
PROFILE
printf 'sd.cid = none\nregistry.ident.desc = none\n' > nocard
printf 'abc' > abc
printf 'key\n' > key
code=$(halctl --device device id)

# json_row PROFILE CASE: a case "command line#standard input#a jq filter every output line must
# satisfy#lines wanted" as a row.
json_row() {
  local profile=$1 args input filter lines
  IFS='#' read -r args input filter lines <<< "$2"
  row 0 "" "" "lines_satisfy $lines $(printf %q "$filter") < <(printf %s $(printf %q "$input") |
                halctl --device $profile $args --json 2> /dev/null)"
}
cases=(
  "info##.brightness == 23 and .video_power == true and .usb_status == 3 and .usb_cable_pc == true and .usb_function_mode == false and .free_memory_kib == 1023 and .sd_cid == \"035344414747434580DD1C1144011355\" and .os_version == \"Windows CE 4.20\" and (.version | type) == \"string\"#1"
  "brightness 100##. == {\"brightness\": 100}#1"
  "backlight on##keys == [\"brightness\"]#1"
  "display off##. == {\"video_power\": false}#1"
  "usb mode 3##. == {\"usb_status\": 3, \"usb_cable_pc\": true, \"usb_function_mode\": true}#1"
  "suspend##. == {\"suspended\": true}#1"
  "memory##. == {\"free_memory_kib\": 1023}#1"
  "sd-cid##. == {\"sd_cid\": \"035344414747434580DD1C1144011355\"}#1"
  "os-version##. == {\"os_version\": \"Windows CE 4.20\"}#1"
  "device##.profile == \"device\" and .state_file != null and .settings[\"usb.status\"] == \"3\"#1"
  "device set usb.status=3 power.suspend_count=7##. == {\"settings\": {\"usb.status\": \"3\", \"power.suspend_count\": \"7\"}}#1"
  "id##(.machine_id | length) == 56#1"
  "id decode $code W4XW##(.code | type) == \"string\" and if .ok then .identifier == \"445566778899\" else (.error | length) > 0 end#2"
  "id decode#$code#. == {\"code\": \"$code\", \"ok\": true, \"identifier\": \"445566778899\"}#1"
  "md5 abc -#abc#.md5 == \"900150983cd24fb0d6963f7d28e17f72\" and (.file == \"abc\" or .file == \"-\")#2"
  "base32 encode 0102##. == {\"hex\": \"0102\", \"code\": \"W4XWWWWW\"}#1"
  "base32 decode w4xw-wwww##. == {\"code\": \"w4xw-wwww\", \"ok\": true, \"hex\": \"0102\"}#1"
  "cipher MD5 digest#abc#. == {\"cipher\": \"MD5\", \"operation\": \"digest\", \"text\": \"900150983CD24FB0D6963F7D28E17F72\"}#1"
  "cipher NSM encrypt --key-file key#abc#.cipher == \"NSM\" and .operation == \"encrypt\" and (.text | length) > 0#1"
  "convert --from UTF-8 --to 1252#café#. == {\"from_code_page\": 65001, \"to_code_page\": 1252, \"hex\": \"636166E9\"}#1"
)
for case in "${cases[@]}"; do json_row device "$case"; done
# A stream: one object a line, each sentence or frame of the capture.
printf 'usb.status = 3\n' > plain
json_row plain "gps --replay $captures/com-1289.log##(.kind == \"nmea\" and (.ok | type) == \"boolean\" and (.text | startswith(\"\$\"))) or .kind == \"ubx\"#98"

# A reading has one name and one value in every command that shows it.
halctl --device device brightness 40 > /dev/null
for command in brightness display usb memory sd-cid os-version; do
  row 0 "" "" "jq -en --argjson info \"\$(halctl --device device info --json)\" \\
                 --argjson one \"\$(halctl --device device $command --json)\" \\
                 '\$one | to_entries | all(.value == \$info[.key])'"
done
# The option is global too, and a failure leaves standard output empty whatever the form.
exact 0 '{"free_memory_kib":1023}' "halctl --json --device device memory"
for args in "--device nocard sd-cid" "--device nocard os-version" "brightness 101" "base32 encode xyz"; do
  row 0 "" "$NOTHING" "! halctl $args --json"
done

# Every command: its own help with an example of it, --json among its options, and a usage error
# (exit 2) for an option it does not have.
commands=$(halctl --help | sed -n '/^commands:/,/^$/s/^  \([^ ]*\).*/\1/p')
row 0 "" "" "[[ \$(wc -w <<< '$commands') -ge 16 ]]"
for command in $commands; do
  row 0 "" "Example:" "halctl $command --help"
  row 0 "" "" "halctl $command --help | grep -qE '^  .*halctl .*$command( |\$)'"
  row 0 "" "--json" "halctl $command --help"
  row 2 "" "" "halctl $command --no-such-option"
done
