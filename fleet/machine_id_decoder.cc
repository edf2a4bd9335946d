// The code's length fixes its layout: a code of g groups decodes to 5g/2 bytes, of which the
// first 16 + n (n a multiple of 8) are the enciphered parts and the fewer than 5 after them the
// encoding's zero padding. Each pair of groups is read straight into its five bytes, the
// codec's hexadecimal text skipped.
#include "fleet/machine_id_decoder.h"

#include "crypto/secure_wipe.h"
#include "hal/base32_codec.h"
#include "hal/machine_id.h"

namespace {

constexpr int32_t kCharsPerGroup = 4;
// Two groups decode to whole bytes.
constexpr size_t kCharsPerPair = 2 * kCharsPerGroup;
constexpr size_t kBytesPerPair = 5;
constexpr int32_t kMinBytes = kSessionKeySize + kRc5BlockSize;
constexpr int32_t kMaxBytes = kSessionKeySize + kIdentityTextLimit - kRc5BlockSize;
// The characters of the longest code: its bytes' hexadecimal digits padded to whole groups.
constexpr size_t kMaxCodeLength = (2 * kMaxBytes + 9) / 10 * 8;

// The spaces and hyphens people type between a code's groups.
bool IsCodeSeparator(char c) {
  return c == ' ' || c == '-';
}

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
    if (!IsCodeSeparator(c)) characters += c;
  }
  return characters;
}

Result<std::vector<uint8_t>> ReadIdentityCodeBytes(std::string_view code) {
  // The digit values of the characters, as long as they fit the longest code; every character is
  // still checked against the alphabet.
  uint8_t digits[kMaxCodeLength];
  size_t length = 0;
  for (char c : code) {
    if (IsCodeSeparator(c)) continue;
    int32_t digit = Base32Value(c);
    if (digit < 0) {
      return Failure{"a character outside the code alphabet", ErrorCode::kInvalidInput};
    }
    if (length < kMaxCodeLength) digits[length] = static_cast<uint8_t>(digit);
    ++length;
  }
  if (length > kMaxCodeLength) {
    return Failure{"the length of no identity code", ErrorCode::kInvalidInput};
  }
  const auto characters = static_cast<int32_t>(length);
  const int32_t groups = characters / kCharsPerGroup;
  if (characters % kCharsPerGroup != 0 || groups % 2 != 0) {
    return Failure{"not a whole number of code groups", ErrorCode::kInvalidInput};
  }
  const int32_t decoded = groups * 5 / 2;
  const int32_t size = decoded / kRc5BlockSize * kRc5BlockSize;
  if (size < kMinBytes || size > kMaxBytes || decoded - size >= 5) {
    return Failure{"the length of no identity code", ErrorCode::kInvalidInput};
  }
  // Two groups are 40 bits, five whole bytes, most significant first.
  std::vector<uint8_t> bytes(static_cast<size_t>(decoded));
  for (size_t pair = 0; pair < length / kCharsPerPair; ++pair) {
    uint64_t value = 0;
    for (size_t i = 0; i < kCharsPerPair; ++i)
      value = value << 5 | digits[pair * kCharsPerPair + i];
    for (size_t i = 0; i < kBytesPerPair; ++i) {
      bytes[pair * kBytesPerPair + i] =
          static_cast<uint8_t>(value >> (8 * (kBytesPerPair - 1 - i)));
    }
  }
  for (int32_t i = size; i < decoded; ++i) {
    if (bytes[static_cast<size_t>(i)] != 0) {
      return Failure{"the padding of the code is not zero", ErrorCode::kInvalidInput};
    }
  }
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}

MachineIdDecoder::MachineIdDecoder(const MachineKey& key) {
  Rc5Init(libraryKey_, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
}

MachineIdDecoding MachineIdDecoder::Decode(std::string_view code) const {
  MachineIdDecoding result;
  Result<std::vector<uint8_t>> read = ReadIdentityCodeBytes(code);
  if (!read) {
    result.error = read.error();
    return result;
  }
  std::vector<uint8_t>& bytes = *read;

  Rc5DecryptCbc(libraryKey_, bytes.data(), kSessionKeySize);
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

MachineIdDecoding DecodeMachineId(std::string_view code, const MachineKey& key) {
  return MachineIdDecoder(key).Decode(code);
}
