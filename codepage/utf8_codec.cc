// UTF-8 in the shape the library's converters need: a single pass that writes while it counts.
// The ASCII runs, which most text is, take a fast path of eight bytes at a time.
#include "codepage/utf8_codec.h"

#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How the bytes at a lead decode: the number consumed and the code point (U+FFFD for a
// malformed part).
struct Sequence {
  int32_t bytes;
  char32_t codePoint;
};

// The sequence starting at source[i] (the lead is at least 0x80).
Sequence ReadSequence(const uint8_t* source, int32_t i, int32_t length) {
  uint8_t lead = source[i];
  int32_t left = length - i - 1;
  constexpr Sequence kMalformedLead{1, kReplacement};
  if (lead >= 0xC0 && lead <= 0xDF) {
    if (left < 1 || !IsContinuation(source[i + 1])) return kMalformedLead;
    char32_t value = static_cast<char32_t>((lead & 0x1F) << 6 | (source[i + 1] & 0x3F));
    return value < 0x80 ? kMalformedLead : Sequence{2, value};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 2 || !IsContinuation(source[i + 1])) return kMalformedLead;
    if (!IsContinuation(source[i + 2])) return Sequence{2, kReplacement};
    char32_t value = static_cast<char32_t>((lead & 0x0F) << 12 | (source[i + 1] & 0x3F) << 6 |
                                           (source[i + 2] & 0x3F));
    return value < 0x800 ? kMalformedLead : Sequence{3, value};
  }
  if (lead >= 0xF0 && lead <= 0xF7) {
    if (left < 3 || !IsContinuation(source[i + 1]) || !IsContinuation(source[i + 2]) ||
        !IsContinuation(source[i + 3])) {
      return kMalformedLead;
    }
    char32_t value = static_cast<char32_t>((lead & 0x07) << 18 | (source[i + 1] & 0x3F) << 12 |
                                           (source[i + 2] & 0x3F) << 6 | (source[i + 3] & 0x3F));
    return value < 0x10000 || value > 0x10FFFF ? kMalformedLead : Sequence{4, value};
  }
  return kMalformedLead;  // a stray continuation byte, or 0xF8..0xFF
}

// The length of the run of ASCII bytes starting at `i`, checked eight bytes at a time.
int32_t AsciiRun(const uint8_t* source, int32_t i, int32_t length) {
  int32_t start = i;
  while (length - i >= 8) {
    uint64_t word;
    std::memcpy(&word, source + i, sizeof word);
    if ((word & 0x8080808080808080u) != 0) break;
    i += 8;
  }
  while (i < length && source[i] < 0x80) ++i;
  return i - start;
}

}  // namespace

int32_t Utf8Encode(const char16_t* source, int32_t length, char* destination, int32_t capacity) {
  if (length < 0) return 0;
  bool writes = destination != nullptr && capacity > 0;
  auto* out = reinterpret_cast<uint8_t*>(destination);
  int64_t position = 0;
  auto fits = [&](int64_t bytes) { return writes && position + bytes <= capacity; };
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = source[i];
    if (unit < 0x80) {
      if (fits(1)) out[position] = static_cast<uint8_t>(unit);
      position += 1;
    } else if (unit < 0x800) {
      if (fits(2)) {
        out[position] = static_cast<uint8_t>(0xC0 | unit >> 6);
        out[position + 1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      }
      position += 2;
    } else if (!IsHighSurrogate(unit)) {
      if (fits(3)) {
        out[position] = static_cast<uint8_t>(0xE0 | unit >> 12);
        out[position + 1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
        out[position + 2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      }
      position += 3;
    } else if (!fits(4)) {
      position += 4;  // counted as a pair; its partner is counted on its own
    } else if (i + 1 < length && IsLowSurrogate(source[i + 1])) {
      char32_t codePoint = 0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) +
                           static_cast<char32_t>(source[i + 1] - 0xDC00);
      out[position] = static_cast<uint8_t>(0xF0 | codePoint >> 18);
      out[position + 1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
      out[position + 2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
      out[position + 3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
      position += 4;
      ++i;
    } else {
      // Unpaired: the surrogate alone is replaced, whatever follows is kept.
      out[position] = '?';
      position += 1;
    }
  }
  if (writes && position <= capacity) out[position] = 0;
  return position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

int32_t Utf8Decode(const char* source, int32_t length, char16_t* destination, int32_t capacity,
                   int32_t* stored) {
  bool writes = destination != nullptr && capacity > 0;
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  int64_t out = 0;
  int64_t written = 0;
  int32_t i = 0;
  while (i < length) {
    if (in[i] < 0x80) {
      int32_t run = AsciiRun(in, i, length);
      if (writes && out < capacity) {
        int64_t fitting = capacity - out < run ? capacity - out : run;
        for (int64_t k = 0; k < fitting; ++k) destination[out + k] = in[i + k];
        written = out + fitting;
      }
      out += run;
      i += run;
      continue;
    }
    Sequence sequence = ReadSequence(in, i, length);
    if (sequence.codePoint >= 0x10000) {
      if (writes && out + 1 < capacity) {
        char32_t offset = sequence.codePoint - 0x10000;
        destination[out] = static_cast<char16_t>(0xD800 | (offset >> 10));
        destination[out + 1] = static_cast<char16_t>(0xDC00 | (offset & 0x3FF));
        written = out + 2;
      }
      out += 2;
    } else {
      if (writes && out < capacity) {
        destination[out] = static_cast<char16_t>(sequence.codePoint);
        written = out + 1;
      }
      out += 1;
    }
    i += sequence.bytes;
  }
  if (writes && out <= capacity) destination[out] = 0;
  if (stored != nullptr) *stored = static_cast<int32_t>(written);
  return static_cast<int32_t>(out);
}
