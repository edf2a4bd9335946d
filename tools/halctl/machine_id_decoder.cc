// The code's length fixes its layout: a code of g groups decodes to 5g/2 bytes, of which the
// first 16 + n (n a multiple of 8) are the enciphered parts and the fewer than 5 after them the
// encoding's zero padding. The byte count CodeToBytes returns cannot serve, as it also drops an
// enciphered last byte that happens to be zero.
#include "tools/halctl/machine_id_decoder.h"

#include <cstring>

#include "crypto/rc5.h"
#include "crypto/secure_wipe.h"
#include "hal/base32_codec.h"
#include "hal/machine_id.h"

namespace {

constexpr int32_t kCharsPerGroup = 4;
constexpr int32_t kMinBytes = kSessionKeySize + kRc5BlockSize;
constexpr int32_t kMaxBytes = kSessionKeySize + kIdentityTextLimit - kRc5BlockSize;
// The characters of the longest code: its bytes' hexadecimal digits padded to whole groups.
constexpr size_t kMaxCodeLength = (2 * kMaxBytes + 9) / 10 * 8;

bool IsUpperHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The identifier text of deciphered bytes: upper-case hexadecimal, then fewer than a block of
// zeros.
bool IdentifierOf(const std::vector<uint8_t>& text, std::string& identifier) {
  size_t length = 0;
  while (length < text.size() && IsUpperHexDigit(text[length])) ++length;
  for (size_t i = length; i < text.size(); ++i) {
    if (text[i] != 0) return false;
  }
  if (length == 0 || text.size() - length >= static_cast<size_t>(kRc5BlockSize)) return false;
  identifier.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  return true;
}

}  // namespace

std::string WithoutCodeSeparators(std::string_view code) {
  std::string characters;
  for (char c : code) {
    if (c != ' ' && c != '-') characters += c;
  }
  return characters;
}

bool ReadIdentityCodeBytes(std::string_view code, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  const std::string characters = WithoutCodeSeparators(code);
  for (char c : characters) {
    if (Base32Value(c) < 0) {
      error = "a character outside the code alphabet";
      return false;
    }
  }
  if (characters.size() > kMaxCodeLength) {
    error = "the length of no identity code";
    return false;
  }
  const auto length = static_cast<int32_t>(characters.size());
  const int32_t groups = length / kCharsPerGroup;
  if (length % kCharsPerGroup != 0 || groups % 2 != 0) {
    error = "not a whole number of code groups";
    return false;
  }
  const int32_t decoded = groups * 5 / 2;
  const int32_t size = decoded / kRc5BlockSize * kRc5BlockSize;
  if (size < kMinBytes || size > kMaxBytes || decoded - size >= 5) {
    error = "the length of no identity code";
    return false;
  }
  DString out;
  const int32_t count = CodeToBytes(characters.c_str(), out);
  if (count > size) {
    error = "the padding of the code is not zero";
    return false;
  }
  bytes.assign(static_cast<size_t>(size), 0);
  std::memcpy(bytes.data(), out.Text(), static_cast<size_t>(count));
  return true;
}

MachineIdDecoding DecodeMachineId(std::string_view code, const MachineKey& key) {
  MachineIdDecoding result;
  std::vector<uint8_t> bytes;
  if (!ReadIdentityCodeBytes(code, bytes, result.error)) return result;

  Rc5Context keyContext;
  Rc5Init(keyContext, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  Rc5DecryptCbc(keyContext, bytes.data(), kSessionKeySize);
  Rc5Context textContext;
  Rc5Init(textContext, bytes.data(), kSessionKeySize, nullptr, kIdentityRounds);
  std::vector<uint8_t> text(bytes.begin() + kSessionKeySize, bytes.end());
  Rc5DecryptCbc(textContext, text.data(), static_cast<int32_t>(text.size()));
  SecureWipe(bytes.data(), bytes.size());

  result.valid = IdentifierOf(text, result.identifier);
  if (!result.valid) result.error = "it does not decipher to an identifier under this key";
  SecureWipe(text.data(), text.size());
  return result;
}
