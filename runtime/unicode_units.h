// The Unicode unit tests every converter, walker and quoting helper shares: a UTF-8 continuation
// byte and the UTF-16 surrogates. constexpr and inline, so each folds into the loop that asks.
#pragma once

#include <cstdint>

constexpr bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}
constexpr bool IsContinuation(char byte) {
  return IsContinuation(static_cast<uint8_t>(byte));
}

constexpr bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}
