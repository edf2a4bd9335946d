// The three scramblers over DString bytes. Results are built in blocks reserved for their final
// size, so that no released block is left holding a copy of the plain text, and plain-text
// working strings are wiped.
#include "crypto/crypt_scramblers.h"

#include <utility>

#include "crypto/crypt_md5.h"
#include "crypto/scrambler_constants.h"
#include "crypto/wipe_text.h"

namespace {

uint8_t ByteOf(const DString& text, int32_t i) {
  return static_cast<uint8_t>(text.Text()[i]);
}

void Store(DString& text, int32_t i, int32_t value) {
  *text.At(i) = static_cast<char>(static_cast<uint8_t>(value));
}

// TCrypt23's shift with `sign` +1 to encipher and -1 to decipher.
void Shift23(const DString& input, DString& output, int32_t sign) {
  int32_t n = input.Length();
  DString shifted;
  shifted.Reserve(n + 3, false);
  int32_t shift = kCrypt23Start;
  for (int32_t i = 0; i < n; ++i, --shift) Store(shifted, i, ByteOf(input, i) + sign * shift);
  Store(shifted, n, 0);
  output.Assign(shifted);
  WipeText(shifted);
}

// TCryptNSM's shift, byte by byte into the output; reading byte i before writing it keeps this
// right when the output is the input.
void ShiftNsm(const DString& input, DString& output, int32_t sign) {
  int32_t n = input.Length();
  output.Reserve(n + 3, false);
  for (int32_t i = 0; i < n; ++i) {
    Store(output, i, ByteOf(input, i) + sign * (i % kNsmCycle - kNsmOffset));
  }
  Store(output, n, 0);
}

// Reversal of each complete group of four among the first n bytes; its own inverse.
void ReverseGroups(DString& text, int32_t n) {
  for (int32_t group = 0; group + 4 <= n; group += 4) {
    std::swap(*text.At(group), *text.At(group + 3));
    std::swap(*text.At(group + 1), *text.At(group + 2));
  }
}

// Its own inverse as well.
void Mask(DString& text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    auto mask = static_cast<uint8_t>(static_cast<uint32_t>(i) * kZnt7Multiplier ^ kZnt7Mask);
    Store(text, i, ByteOf(text, i) ^ mask);
  }
}

constexpr int32_t kDigestDigits = 32;

}  // namespace

void TCrypt23::Encrypt(const DString& input, DString& output) {
  Shift23(input, output, 1);
}

bool TCrypt23::Decrypt(const DString& input, DString& output) {
  Shift23(input, output, -1);
  return true;
}

void TCryptNSM::Encrypt(const DString& input, DString& output) {
  ShiftNsm(input, output, 1);
}

bool TCryptNSM::Decrypt(const DString& input, DString& output) {
  ShiftNsm(input, output, -1);
  return true;
}

void TCryptZNT7::Encrypt(const DString& input, DString& output) {
  int32_t n = input.Length();
  output.Reserve(2 * n + kDigestDigits + 3, false);
  output.Assign(input);
  DString digest;
  TCryptMD5().Digest(input, digest);  // false by contract; the digest is written
  ReverseGroups(output, n);
  Mask(output, n);
  output.ToHex(n);
  output.Append(digest);
}

bool TCryptZNT7::Decrypt(const DString& input, DString& output) {
  int32_t length = input.Length();
  if (length < kDigestDigits + 2) return false;
  DString expected = input.Sub(length - kDigestDigits, length);
  output.Assign(input);
  Store(output, length - kDigestDigits, 0);
  int32_t n = 0;
  if (!output.FromHex(n)) {
    output.Empty();
    return false;
  }
  Mask(output, n);
  ReverseGroups(output, n);
  DString digest;
  TCryptMD5().Digest(output, digest);
  if (!digest.Equals(expected)) {
    WipeText(output);
    return false;
  }
  return true;
}
