// Hexadecimal digits and the one writer of bytes as hexadecimal text, shared by every layer (the
// stand-ins below the string library included), so each place that shows bytes spells them alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Two digits a byte, most significant first, in upper case unless `lower`.
inline std::string HexText(const void* bytes, size_t size, bool lower = false) {
  const char* digits = lower ? kLowerHexDigits : kUpperHexDigits;
  const auto* in = static_cast<const uint8_t*>(bytes);
  std::string text(2 * size, '\0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = digits[in[i] >> 4];
    text[2 * i + 1] = digits[in[i] & 15];
  }
  return text;
}
