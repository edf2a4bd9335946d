# halctl completion bash, sourced by bash: registered for halctl, it completes a command, an
# option, a cipher name, a device key up to its '=', a code page number, and falls back to file
# names for a file argument.
halctl completion bash > halctl.bash
row 0 "" "complete -o default -F _halctl halctl" "source halctl.bash && complete -p halctl"

# completes LINE WORDS: with the cursor at the end of LINE's last word ('' for a new one), the
# completion offers WORDS.
completes() {
  local words=($1)
  exact 0 "$2" "source halctl.bash && COMP_WORDS=($1) COMP_CWORD=$((${#words[@]} - 1)) &&
                 _halctl && echo \"\${COMPREPLY[*]}\""
}
completes "halctl ci" "cipher"
completes "halctl b" "brightness backlight base32"
completes "halctl --device d.txt dev" "device"
completes "halctl cipher TwoFish encrypt --k" "--key-file"
completes "halctl cipher Tw" "TwoFish"
completes "halctl cipher cr" "crypt23"
completes "halctl device set usb.st" "usb.status="
completes "halctl convert --from 125" "1250 1251 1252 1253 1254 1255 1256 1257 1258"
completes "halctl display o" "on off"
completes "halctl gps se" "serve"
# A file argument: nothing of halctl's own, so bash offers file names.
completes "halctl cipher TwoFish encrypt --key-file ''" ""
