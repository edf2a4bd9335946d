// TCryptMD5: the one-way member of the cipher family, a hexadecimal MD5 digest of a text, so that
// callers pick digests by name like the ciphers.
#pragma once

#include "crypto/crypt_base.h"

class TCryptMD5 : public TCryptBase {
 public:
  // Writes the 32 upper-case hexadecimal digits of the MD5 digest of the input's text into the
  // output (its code page tag unchanged). Returns false in every case, as callers have always
  // seen it: the digest is in the output all the same. The input and output may be one string.
  bool Digest(const DString& input, DString& output) override;
};
