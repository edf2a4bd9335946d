// TCryptTwoFishZNT: the strong member of the cipher family. It enciphers a text under the key text
// with TwoFish in CBC mode under a fresh random vector for every call and writes printable
// hexadecimal: the 16 vector bytes, then the ciphertext of the text, its NUL and zero bytes up to a
// multiple of 16.
//
// Any TwoFish-256 CBC implementation given the key text zero-padded (or cut) to 32 bytes
// deciphers it. There is no integrity check: a wrong key or damaged digits give some other text,
// and deciphering still succeeds.
#pragma once

#include "crypto/crypt_base.h"

class TCryptTwoFishZNT : public TCryptBase {
 public:
  // The vector comes from the library's random source. The key text keys the cipher with its first
  // 32 bytes. An empty key text leaves the output empty.
  void Encrypt(const DString& input, DString& output) override;
  // Empty input: true, the output untouched. Odd digit counts, texts with a vector but no
  // ciphertext (1 to 16 bytes) and ciphertexts that are not whole blocks: false, the output
  // untouched. Otherwise the output receives the text up to its NUL and the result is true.
  bool Decrypt(const DString& input, DString& output) override;
};
