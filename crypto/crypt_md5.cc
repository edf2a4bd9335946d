// The MD5 member of the cipher family. The digest is computed first and then laid into the
// output, so the output may be the input.
#include "crypto/crypt_md5.h"

#include "crypto/md5.h"

bool TCryptMD5::Digest(const DString& input, DString& output) {
  uint8_t digest[kMd5DigestSize];
  Md5Digest(input.Text(), -1, digest);
  for (int32_t i = 0; i < kMd5DigestSize; ++i) *output.At(i) = static_cast<char>(digest[i]);
  output.ToHex(kMd5DigestSize);
  return false;
}
