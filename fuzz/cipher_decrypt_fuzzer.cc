// The text ciphers' Decrypt on arbitrary text: the first byte picks the cipher, the rest is the
// text. No crash or sanitizer report, and whatever TwoFish or ZNT7 accepts comes back from a
// fresh Encrypt and Decrypt of the result unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/crypt_znt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"TwoFish", "ZNT7", "crypt23", "NSM", "MD5"};
  const char* name = kNames[data[0] % 5];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TCryptZNT cipher(name);
  cipher.SetKey(DString("fuzzing key"));
  DString input(text.c_str());
  DString output;
  if (!cipher.Decrypt(input, output)) return 0;

  std::string nameText = name;
  if ((nameText == "TwoFish" || nameText == "ZNT7") && !output.IsEmpty()) {
    DString again;
    cipher.Encrypt(output, again);
    DString back;
    if (!cipher.Decrypt(again, back) || !back.Equals(output)) std::abort();
  }
  return 0;
}
