# halctl cipher: a text enciphered and deciphered through two processes, the key read from the
# first line of its file only, the scramblers and the digest, and the exit codes of refusals.
printf 'correct horse\n' > key
printf 'key\r\nsecond line\n' > key-and-more
printf 'key' > key-alone
printf 'key\n' > short-key
printf '\n' > empty-key

exact 0 hello "echo hello | halctl cipher TwoFish encrypt --key-file key | halctl cipher TwoFish decrypt --key-file key"
exact 0 text "echo text | halctl cipher TwoFish encrypt --key-file key-and-more | halctl cipher TwoFish decrypt --key-file key-alone"
for name in ZNT7 crypt23 NSM; do
  # A final CR is text.
  exact 0 $'scrambled text\r' "printf 'scrambled text\\r\\n' | halctl cipher $name encrypt | halctl cipher $name decrypt"
done
exact 0 900150983CD24FB0D6963F7D28E17F72 "printf abc | halctl cipher MD5 digest"

for case in \
  "1|echo 0011 | halctl cipher TwoFish decrypt --key-file short-key" \
  "1|echo ABC | halctl cipher ZNT7 decrypt" \
  "1|echo text | halctl cipher TwoFish encrypt" \
  "1|echo text | halctl cipher TwoFish encrypt --key-file empty-key" \
  "1|echo text | halctl cipher TwoFish digest" \
  "2|echo text | halctl cipher md5 digest" \
  "2|echo text | halctl cipher TwoFish scramble" \
  "2|echo text | halctl cipher TwoFish encrypt --key key" \
  "1|echo text | halctl cipher TwoFish encrypt --key-file missing" \
  "1|printf 'a\\0b' | halctl cipher NSM encrypt" \
  "2|halctl cipher TwoFish"; do
  row "${case%%|*}" "" "$NOTHING" "${case#*|}"
done
