// The single-character UTF-8 decoder and encoder of the case rules, and the walk that rewrites a
// string's characters in place, widening or narrowing it where a mapped character's encoding has
// another length.
#pragma once

#include <cstdint>
#include <optional>

#include "strings/dstring.h"

struct Utf8Char {
  uint32_t codePoint;  // U+FFFD for a malformed sequence
  int32_t length;      // bytes consumed, 1..4
};

// One character from `p`, reading at most `available` (>= 1) bytes. A malformed sequence gives
// U+FFFD and consumes the lead, or the lead and the continuation bytes before the first bad one.
Utf8Char DecodeUtf8Char(const char* p, int32_t available);

// The UTF-8 bytes of a code point below U+10000 into `out`; returns their number (1..3).
int32_t EncodeUtf8Char(uint32_t codePoint, char out[3]);

// From byte `start` on, replaces every character for which `map` gives a code point by that code
// point's encoding (nullopt keeps the character's bytes as they are); returns how many changed.
int32_t MapUtf8InPlace(DString& s, int32_t start, std::optional<uint32_t> (*map)(const Utf8Char&));
