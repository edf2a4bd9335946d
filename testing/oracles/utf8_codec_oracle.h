// The UTF-8 codec as it was before its per-length loops, kept whole as the oracle the codec's
// tests compare with: eight-byte ASCII blocks and a branch-free block decoder. Test-only.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/byte_order.h"

namespace utf8_reference {

constexpr char16_t kReplacement = 0xFFFD;

inline bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}
inline bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How the bytes at a lead decode: the number consumed and the code point (U+FFFD for a
// malformed part).
struct Sequence {
  int32_t bytes;
  char32_t codePoint;
};

// The sequence starting at source[i] (the lead is at least 0x80).
inline Sequence ReadSequence(const uint8_t* source, int32_t i, int32_t length) {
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

// True when the next eight units (or bytes) exist and are all ASCII.
inline bool AsciiRun(const char16_t* units, int32_t left) {
  if (left < 8) return false;
  uint64_t first;
  uint64_t second;
  std::memcpy(&first, units, sizeof first);
  std::memcpy(&second, units + 4, sizeof second);
  return ((first | second) & 0xFF80FF80FF80FF80u) == 0;
}

inline bool AsciiRun(const uint8_t* bytes, int32_t left) {
  if (left < 8) return false;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

// How a conversion may write: not at all (a size query), anywhere because the capacity cannot
// be exceeded, or only where the capacity allows. One loop per direction serves all three.
enum class Room { kNone, kAmple, kChecked };

template <Room kRoom>
inline bool Fits(int64_t position, int64_t bytes, int64_t capacity) {
  if constexpr (kRoom == Room::kNone) return false;
  if constexpr (kRoom == Room::kAmple) return true;
  return position + bytes <= capacity;
}

// Stores the one to three bytes of a unit that is not a high surrogate, and three bytes in any
// case; returns the length. Mixed text changes length from one character to the next at random,
// so the unit does not branch on its length: shifts and masks, not selects, which the compiler
// would turn back into branches.
inline int32_t StoreBmpUnit(char16_t unit, uint8_t* at) {
  int extra = int{unit >= 0x80} + int{unit >= 0x800};  // bytes after the first
  auto leadBits = static_cast<uint8_t>(0xE0C000u >> (8 * extra));
  at[0] = static_cast<uint8_t>(leadBits | unit >> (6 * extra));
  at[1] = static_cast<uint8_t>(0x80 | ((unit >> (6 * (extra >> 1))) & 0x3F));
  at[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  return 1 + extra;
}

// Encodes the units from i in groups of four up to the first high surrogate, while at least
// three more units follow each group before `limit`, with room for three bytes a unit. The
// bytes StoreBmpUnit leaves past a shorter sequence are overwritten by the units that follow
// (each of them, a pair too, writes at least a byte). ASCII runs go eight units at a time.
inline void EncodeBmpRun(const char16_t* source, int32_t limit, uint8_t* out, int32_t& i,
                         int64_t& position) {
  while (i + 7 < limit) {
    if (AsciiRun(source + i, limit - 3 - i)) {
      for (int k = 0; k < 8; ++k) out[position + k] = static_cast<uint8_t>(source[i + k]);
      position += 8;
      i += 8;
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      char16_t unit = source[i];
      if (IsHighSurrogate(unit)) return;
      position += StoreBmpUnit(unit, out + position);
      ++i;
    }
  }
}

// Where an encoding pass stands.
struct EncodeState {
  int32_t i = 0;         // input position
  int64_t position = 0;  // output position
};

// Encodes the units from state.i while the position is below `limit` (a pair that starts
// before it is taken whole).
template <Room kRoom>
inline void EncodeStretch(const char16_t* source, int32_t length, int32_t limit, uint8_t* out,
                          int64_t capacity, EncodeState& state) {
  int64_t position = state.position;
  int32_t i = state.i;
  while (i < limit) {
    if constexpr (kRoom == Room::kAmple) {
      EncodeBmpRun(source, limit, out, i, position);
      if (i == limit) break;
    }
    char16_t unit = source[i];
    if (unit < 0x80) {
      if (Fits<kRoom>(position, 1, capacity)) out[position] = static_cast<uint8_t>(unit);
      position += 1;
      ++i;
      continue;
    }
    if (unit < 0x800) {
      if (Fits<kRoom>(position, 2, capacity)) {
        out[position] = static_cast<uint8_t>(0xC0 | unit >> 6);
        out[position + 1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      }
      position += 2;
    } else if (!IsHighSurrogate(unit)) {
      if (Fits<kRoom>(position, 3, capacity)) {
        out[position] = static_cast<uint8_t>(0xE0 | unit >> 12);
        out[position + 1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
        out[position + 2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      }
      position += 3;
    } else if (!Fits<kRoom>(position, 4, capacity)) {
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
    ++i;
  }
  state = {i, position};
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

// One bit a byte, first byte lowest, from eight bytes that are each 0x80 or 0.
inline uint32_t GatherHighBits(uint64_t bytes) {
  return static_cast<uint32_t>(((bytes >> 7) * 0x0102040810204080u) >> 56);
}

// Four bytes in four 16-bit lanes, first byte lowest.
inline uint64_t Spread(uint64_t bytes) {
  uint64_t lanes = bytes & 0xFFFFFFFFu;
  lanes = (lanes | lanes << 16) & 0x0000FFFF0000FFFFu;
  return (lanes | lanes << 8) & 0x00FF00FF00FF00FFu;
}

// Lanes of 0xFFFF where `flags` (lanes of 0x80 or 0) has its bit.
inline uint64_t LaneMask(uint64_t flags) {
  return (flags >> 7) * 0xFFFF;
}

// Lanes with 0x8000 where the lane is not 0 (lanes below 0x8000).
inline uint64_t NonZeroLanes(uint64_t lanes) {
  return (lanes + 0x7FFF7FFF7FFF7FFFu) & 0x8000800080008000u;
}

// The units of four bytes taken each as the start of a character, from the lanes of those
// bytes, the bytes after them and the bytes after those; `overlong` gathers lanes whose
// two- or three-byte form is overlong.
inline uint64_t UnitLanes(uint64_t leads, uint64_t seconds, uint64_t thirds, uint64_t& overlong) {
  constexpr uint64_t kLow6 = 0x003F003F003F003Fu;
  uint64_t twoOrMore = LaneMask(leads & leads << 1 & 0x0080008000800080u);
  uint64_t three = LaneMask(leads & leads << 1 & leads << 2 & 0x0080008000800080u);
  uint64_t second = seconds & kLow6;
  uint64_t two = (leads & 0x001F001F001F001Fu) << 6 | second;
  uint64_t full = (leads & 0x000F000F000F000Fu) << 12 | second << 6 | (thirds & kLow6);
  uint64_t units = leads ^ ((leads ^ two) & twoOrMore);
  units ^= (units ^ full) & three;
  uint64_t atLeast80 = NonZeroLanes(units >> 7 & 0x01FF01FF01FF01FFu);
  uint64_t atLeast800 = NonZeroLanes(units >> 11 & 0x001F001F001F001Fu);
  overlong |= ((twoOrMore & ~three & ~atLeast80) | (three & ~atLeast800)) & 0x8000800080008000u;
  return units;
}

// Decodes blocks of eight bytes from i while sixteen bytes are left before `limit`, with room for
// a unit a byte, up to the first block that holds anything but well-formed one- to three-byte
// characters (it is left at i for the careful path). Mixed text changes length from one character
// to the next at random, so a block does not branch on lengths: every byte is decoded as if it
// started a character, four at a time in 16-bit lanes, each unit is stored at the output
// position, and the position moves only for a byte that starts a character; a continuation's
// unit is overwritten by the next. The block holds whole characters when every one starts where
// the one before it ends.
inline void DecodeBlocks(const uint8_t* in, int32_t limit, char16_t* destination, int32_t& i,
                         int64_t& out) {
  while (i + 16 <= limit) {
    const uint8_t* at = in + i;
    uint64_t word = LoadLe64(at);
    if ((word & kHighBits) == 0) {
      do {
        for (int k = 0; k < 8; ++k) destination[out + k] = in[i + k];
        out += 8;
        i += 8;
      } while (AsciiRun(in + i, limit - 8 - i));
      continue;
    }
    // Each byte's kind from its top four bits, one bit a byte.
    uint64_t bit7 = word & kHighBits;
    uint64_t bit6 = word << 1 & kHighBits;
    uint64_t bit5 = word << 2 & kHighBits;
    uint64_t bit4 = word << 3 & kHighBits;
    if ((bit7 & bit6 & bit5 & bit4) != 0) return;  // a four-byte lead or F8..FF
    uint64_t after = LoadLe64(at + 8);
    uint32_t starts = GatherHighBits(~(bit7 & ~bit6) & kHighBits) |
                      GatherHighBits(~(after & ~(after << 1)) & kHighBits) << 8;
    if ((starts & 1u) == 0) return;  // a stray continuation byte first
    // Bit k + length for each character starting at k.
    uint32_t ends = GatherHighBits(~bit7 & kHighBits) << 1 |
                    GatherHighBits(bit7 & bit6 & ~bit5) << 2 |
                    GatherHighBits(bit7 & bit6 & bit5) << 3;
    // The bytes in lanes, and the lanes of the bytes after them and after those, shifted in from
    // the next lanes; held in registers, as the stores below may alias the input.
    std::array<uint64_t, 3> lanes = {Spread(word), Spread(word >> 32), Spread(after)};
    uint64_t overlong = 0;
    int64_t position = out;
    for (size_t half = 0; half < 2; ++half) {
      uint64_t leads = lanes[half];
      uint64_t seconds = leads >> 16 | lanes[half + 1] << 48;
      uint64_t thirds = leads >> 32 | lanes[half + 1] << 32;
      uint64_t units = UnitLanes(leads, seconds, thirds, overlong);
      for (int k = 0; k < 4; ++k) {
        destination[position] = static_cast<char16_t>(units >> (16 * k));
        position += starts >> (4 * half + static_cast<size_t>(k)) & 1u;
      }
    }
    // The characters chain when the ends are exactly the starts after the first up to the
    // last end: each end is then the next start. The first byte starts a character, so there
    // is a last end.
    int end = static_cast<int>(std::bit_width(ends)) - 1;
    uint32_t following = starts & ((2u << end) - 2u);
    if (overlong != 0 || ends != following) return;
    out = position;
    i += end;
  }
}

// Where a decoding pass stands.
struct DecodeState {
  int32_t i = 0;        // input position
  int64_t out = 0;      // output position
  int64_t written = 0;  // units stored
};

// Decodes from state.i up to `limit`. With kInterior, at least three bytes follow every lead
// before `limit`, so two- and three-byte characters can be read without bounds checks.
template <Room kRoom, bool kInterior>
inline void DecodeStretch(const uint8_t* in, int32_t length, int32_t limit, char16_t* destination,
                          int64_t capacity, DecodeState& state) {
  int32_t i = state.i;
  int64_t out = state.out;
  int64_t written = state.written;
  int32_t blocksFrom = i;  // where DecodeBlocks is tried next
  while (i < limit) {
    if constexpr (kRoom == Room::kAmple && kInterior) {
      if (i >= blocksFrom) {
        DecodeBlocks(in, limit, destination, i, out);
        blocksFrom = i + 8;  // past a block it refused, which goes character by character
        if (i >= limit) break;
      }
    }
    uint8_t lead = in[i];
    if (lead < 0x80) {
      if constexpr (kRoom == Room::kAmple) {
        // A run of ASCII is copied in a loop of its own, eight bytes at a time once it has
        // lasted eight; mixed text, whose runs are short, pays next to nothing for the look.
        int32_t start = i;
        do {
          destination[out++] = in[i++];
        } while (i < limit && in[i] < 0x80 && i - start < 8);
        if (i - start == 8) {
          while (AsciiRun(in + i, limit - i)) {
            for (int k = 0; k < 8; ++k) destination[out + k] = in[i + k];
            out += 8;
            i += 8;
          }
        }
        continue;
      }
      if (Fits<kRoom>(out, 1, capacity)) {
        destination[out] = lead;
        if constexpr (kRoom == Room::kChecked) written = out + 1;
      }
      ++out;
      ++i;
      continue;
    }
    // Well-formed two- and three-byte sequences, most of non-ASCII text, decode here; anything
    // else (a four-byte character, a malformed part) goes through ReadSequence.
    auto t1 = static_cast<uint8_t>((kInterior || i + 1 < length ? in[i + 1] : 0) - 0x80);
    if (lead >= 0xC2 && lead <= 0xDF && t1 <= 0x3F && (kInterior || i + 1 < length)) {
      if (Fits<kRoom>(out, 1, capacity)) {
        destination[out] = static_cast<char16_t>((lead & 0x1F) << 6 | t1);
        if constexpr (kRoom == Room::kChecked) written = out + 1;
      }
      ++out;
      i += 2;
      continue;
    }
    if ((lead & 0xF0) == 0xE0 && t1 <= 0x3F && (kInterior || i + 2 < length)) {
      auto t2 = static_cast<uint8_t>(in[i + 2] - 0x80);
      auto unit = static_cast<char16_t>((lead & 0x0F) << 12 | t1 << 6 | t2);
      if (t2 <= 0x3F && unit >= 0x800) {
        if (Fits<kRoom>(out, 1, capacity)) {
          destination[out] = unit;
          if constexpr (kRoom == Room::kChecked) written = out + 1;
        }
        ++out;
        i += 3;
        continue;
      }
    }
    Sequence sequence = ReadSequence(in, i, length);
    if (sequence.codePoint >= 0x10000) {
      if (Fits<kRoom>(out, 2, capacity)) {
        char32_t offset = sequence.codePoint - 0x10000;
        destination[out] = static_cast<char16_t>(0xD800 | (offset >> 10));
        destination[out + 1] = static_cast<char16_t>(0xDC00 | (offset & 0x3FF));
        if constexpr (kRoom == Room::kChecked) written = out + 2;
      }
      out += 2;
    } else {
      if (Fits<kRoom>(out, 1, capacity)) {
        destination[out] = static_cast<char16_t>(sequence.codePoint);
        if constexpr (kRoom == Room::kChecked) written = out + 1;
      }
      out += 1;
    }
    i += sequence.bytes;
  }
  if constexpr (kRoom == Room::kAmple) written = out;
  state = {i, out, written};
}

// Leads from state.i up to `limit`: the interior of the input first, then its last bytes with
// every bound checked.
template <Room kRoom>
inline void DecodeUpTo(const uint8_t* in, int32_t length, int32_t limit, char16_t* destination,
                       int64_t capacity, DecodeState& state) {
  DecodeStretch<kRoom, true>(in, length, std::min(limit, length - 3), destination, capacity, state);
  DecodeStretch<kRoom, false>(in, length, limit, destination, capacity, state);
}

// Stretches short enough that they cannot run out of room go without checks; what is left
// when the room is nearly used up goes with them. Below this many units of room, checking is
// cheaper than another stretch.
constexpr int64_t kShortestStretch = 64;

inline int32_t Encode(const char16_t* source, int32_t length, char* destination, int32_t capacity) {
  if (length < 0) return 0;
  auto* out = reinterpret_cast<uint8_t*>(destination);
  EncodeState state;
  if (destination == nullptr || capacity <= 0) {
    EncodeStretch<Room::kNone>(source, length, length, out, capacity, state);
    return state.position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(state.position);
  }
  // No unit takes more than three bytes (a pair four for its two), so a stretch of a third of
  // the room left, less one for a pair's partner, cannot overrun.
  while (state.i < length) {
    int64_t units = (capacity - state.position) / 3 - 1;
    if (units >= length - state.i) {
      EncodeStretch<Room::kAmple>(source, length, length, out, capacity, state);
    } else if (units >= kShortestStretch) {
      EncodeStretch<Room::kAmple>(source, length, state.i + static_cast<int32_t>(units), out,
                                  capacity, state);
    } else {
      EncodeStretch<Room::kChecked>(source, length, length, out, capacity, state);
    }
  }
  if (state.position <= capacity) out[state.position] = 0;
  return state.position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(state.position);
}

inline int32_t Decode(const char* source, int32_t length, char16_t* destination, int32_t capacity,
                      int32_t* stored) {
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  DecodeState state;
  if (destination == nullptr || capacity <= 0) {
    DecodeUpTo<Room::kNone>(in, length, length, destination, capacity, state);
  } else {
    // No byte gives more than one unit, so leads up to the room left (less three for the
    // continuation bytes of the last one) cannot overrun.
    while (state.i < length) {
      int64_t bytes = capacity - state.out - 3;
      if (bytes >= length - state.i) {
        DecodeUpTo<Room::kAmple>(in, length, length, destination, capacity, state);
      } else if (bytes >= kShortestStretch) {
        DecodeUpTo<Room::kAmple>(in, length, state.i + static_cast<int32_t>(bytes), destination,
                                 capacity, state);
      } else {
        DecodeUpTo<Room::kChecked>(in, length, length, destination, capacity, state);
      }
    }
    if (state.out <= capacity) destination[state.out] = 0;
  }
  if (stored != nullptr) *stored = static_cast<int32_t>(state.written);
  return static_cast<int32_t>(state.out);
}

}  // namespace utf8_reference
