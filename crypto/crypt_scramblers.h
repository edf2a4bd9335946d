// The light scramblers of the cipher family. They only disguise text and never read the key text:
// TCrypt23 and TCryptNSM shift each byte by an amount that depends on its position, TCryptZNT7
// reorders and masks the bytes, writes them as hexadecimal and appends an MD5 check so that
// deciphering tells a damaged or foreign text. Each input may also be the output.
#pragma once

#include "crypto/crypt_base.h"

// Shifted bytes are NUL-terminated texts: a byte that shifts to 0 ends the result there.
class TCrypt23 : public TCryptBase {
 public:
  // The output takes the library's default code page.
  void Encrypt(const DString& input, DString& output) override;
  // Always true.
  bool Decrypt(const DString& input, DString& output) override;
};

// As TCrypt23 with another shift; the output keeps its code page. Enciphering lowers each byte by
// 2 to 7, so printable texts always come back whole.
class TCryptNSM : public TCryptBase {
 public:
  void Encrypt(const DString& input, DString& output) override;
  // Always true.
  bool Decrypt(const DString& input, DString& output) override;
};

// Enciphered text: 2n upper-case hexadecimal digits of the n scrambled bytes, then the 32 digits
// of the plain text's MD5 digest. The empty text enciphers to the digest alone, which deciphering
// refuses (it needs at least one byte): the empty text does not come back, as it never has.
class TCryptZNT7 : public TCryptBase {
 public:
  void Encrypt(const DString& input, DString& output) override;
  // A text under 34 characters: false, the output untouched. An odd digit count, or a digest that
  // does not match exactly (upper case): false with an empty output.
  bool Decrypt(const DString& input, DString& output) override;
};
