// Groups are encoded and decoded from the start of the text: each group stands alone, so the
// result is the same as working from the end and putting each group in front.
#include "hal/base32_codec.h"

#include <cstring>

namespace {

// Converts between bytes and identity codes by way of hexadecimal text, where both directions
// meet. Encoding turns bytes into digits and cuts these into groups; decoding checks each group,
// joins the digits and pairs them into bytes. The two sizes describe the same 20 bits (5 * 4 and 4
// * 5), so they can only change together.
constexpr int32_t kHexPerGroup = 5;
constexpr int32_t kCharsPerGroup = 4;

}  // namespace

char Base32Digit(int32_t value) {
  static constexpr char kAlphabet[] = "WX23456789ABCDEFGHIJKYMNZPQRSTUV";
  // The mask lets EncodeGroups pass a shifted value without first cutting off its higher bits.
  return kAlphabet[value & 31];
}

int32_t Base32Value(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Only the four substitutes need cases: the ranges below already give 0, 1, L (21) and O (24)
  // their values.
  switch (c) {
    case 'W':
      return 0;
    case 'X':
      return 1;
    case 'Y':
      return 21;
    case 'Z':
      return 24;
    default:
      break;
  }
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'V') return c - 'A' + 10;
  return -1;
}

int32_t GroupValue(const char* text) {
  size_t length = std::strlen(text);
  // Too long a text gives 0, not -1, so GroupToHex checks the length itself first.
  if (length > kCharsPerGroup) return 0;
  int32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    int32_t digit = Base32Value(text[i]);
    if (digit < 0) return -1;
    value = value << 5 | digit;
  }
  return value;
}

bool GroupToHex(const char* group, DString& hex) {
  if (std::strlen(group) != kCharsPerGroup) return false;
  int32_t value = GroupValue(group);
  if (value < 0) return false;
  // The leading zeros must stay, as every group has to fill five digits: "0101" is 1025, written
  // "00401".
  hex.Printf("%05X", static_cast<unsigned>(value));
  return true;
}

bool BytesToCode(const void* bytes, DString& code, int32_t length) {
  if (bytes == nullptr) return true;
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(bytes)));
  DString hex;
  std::memcpy(hex.GetBuffer(length), bytes, static_cast<size_t>(length));
  hex.ToHex(length);
  EncodeGroups(hex, code);
  return true;
}

void EncodeGroups(const DString& hex, DString& code) {
  DString digits = hex;
  // Adding two digits at a time reaches a multiple of five after at most four rounds: 2, 4, 6, 8,
  // 10.
  if (digits.IsEmpty()) return;
  while (digits.Length() % kHexPerGroup != 0) digits.AppendText("00");
  code.Empty();
  const int32_t n = digits.Length();
  for (int32_t at = 0; at < n; at += kHexPerGroup) {
    int32_t value = digits.Sub(at, at + kHexPerGroup).HexValue();
    // For 12345 the shifts pick 2, 8, 26 and 5, giving "28Q5".
    for (int shift = 15; shift >= 0; shift -= 5) code.AppendChar(Base32Digit(value >> shift));
  }
}

bool DecodeGroups(const DString& code, DString& hex) {
  hex.Empty();
  const int32_t n = code.Length();
  if (n == 0 || n % kCharsPerGroup != 0) return false;
  DString digits;
  for (int32_t at = 0; at < n; at += kCharsPerGroup) {
    if (!GroupToHex(code.Sub(at, at + kCharsPerGroup).Text(), digits)) {
      hex.Empty();
      return false;
    }
    hex.Append(digits);
  }
  return true;
}

int32_t CodeToBytes(const char* code, DString& out) {
  DString hex;
  if (code == nullptr || !DecodeGroups(DString(code), hex)) return 0;
  int32_t start = 0;
  const int32_t n = hex.Length();
  // BytesToCode pads to a multiple of ten digits, so an odd length comes only from codes made
  // another way.
  if (n % 2 != 0 && hex.Text()[0] == '0') start = 1;
  int32_t count = 0;
  for (int32_t at = start; at < n; at += 2) {
    *out.At(count++) = static_cast<char>(hex.Sub(at, at + 2).HexValue());
  }
  *out.At(count) = '\0';
  while (count > 0 && out.Text()[count - 1] == '\0') --count;
  return count;
}
