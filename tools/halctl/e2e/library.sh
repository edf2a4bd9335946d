# halctl with no library to load: every device command stops with exit status 3 and the loader's
# reason, every offline command does its work all the same.
printf 'abc' > abc
printf 'key\n' > key
nolib="halctl --lib $PWD/nonexistent.so"

for command in info brightness "brightness 50" "backlight on" display "display off" usb \
               "usb mode 3" suspend memory sd-cid os-version id device "device set usb.status=3" \
               "gps --replay abc" "gps --seconds 1"; do
  row 3 "halctl: cannot load $PWD/nonexistent.so: " "$NOTHING" "$nolib $command"
done

row 0 "" "900150983cd24fb0d6963f7d28e17f72  abc" "$nolib md5 abc"
row 0 "" "W4XWWWWW" "$nolib base32 encode 0102"
row 0 "" "0102" "$nolib base32 decode W4XW-WWWW"
row 0 "" "900150983CD24FB0D6963F7D28E17F72" "$nolib cipher MD5 digest < abc"
row 0 "" "" "echo text | $nolib cipher TwoFish encrypt --key-file key | $nolib cipher TwoFish decrypt --key-file key | grep -qx text"
row 0 "" "caf" "printf 'caf\\xe9' | $nolib convert --from 1252 --to UTF-8"
row 0 "" "" "$nolib id decode < /dev/null"
row 1 "halctl: invalid code W4XW" "invalid" "$nolib id decode W4XW"
row 0 "" "complete -o default -F _halctl halctl" "$nolib completion bash"
