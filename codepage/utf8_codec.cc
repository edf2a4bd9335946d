// UTF-8 in the shape the library's converters need: one pass that writes while it counts. Decoding
// gives each character length a tight loop of its own, four characters a step, as text of one
// script runs in one length; encoding takes four units a step, one word when all take two bytes,
// else through tables of their forms, so spaces and changes of script do not end the step. ASCII
// runs go a block at a time in fixed-count loops that the compiler turns into vector code.
#include "codepage/utf8_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codepage/utf8_kernels.h"
#include "runtime/byte_order.h"
#include "runtime/unicode_units.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Units (or bytes) an ASCII block loop takes at once: a vector register of bytes.
constexpr int32_t kBlock = 16;

// After vector steps that took nothing, the units (or bytes) the portable loop takes before the
// steps are tried again.
constexpr int32_t kStepsRetry = 32;
// The vector steps work only with more than this many bytes (or units) before the limit; what
// is left of a stretch below it goes through the portable loops whole.
constexpr int32_t kStepsLeast = 64;

// Stretches short enough that they cannot run out of room go without checks; what is left
// when the room is nearly used up goes character by character. Below this many units of room,
// checking is cheaper than another stretch.
constexpr int64_t kShortestStretch = 64;

int32_t ClampToInt32(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Runs a vector kernel's `steps` (none when null) from in[i] while more than kStepsLeast units (or
// bytes) are left before `limit`; the characters they leave are taken one at a time by
// `takeOne()`, which advances i and o.
template <class Input, class Output, class Steps, class TakeOne>
void RunVectorSteps(Steps steps, const Input* in, int32_t limit, Output* out, int32_t& i,
                    int64_t& o, TakeOne takeOne) {
  int32_t stepsFrom = i;
  while (steps != nullptr && limit - i > kStepsLeast) {
    if (i >= stepsFrom) {
      int32_t before = i;
      steps(in, limit, out, i, o);
      stepsFrom = i == before ? i + kStepsRetry : i + 1;
      if (limit - i <= kStepsLeast) break;
    }
    takeOne();
  }
}

// True when the kBlock units (or bytes) at `at` are all ASCII: an OR over a fixed count.
template <class Unit>
bool IsAsciiBlock(const Unit* at) {
  Unit any = 0;  // in lanes of the unit's width
  for (int32_t k = 0; k < kBlock; ++k) any = static_cast<Unit>(any | at[k]);
  return any < 0x80;
}

// Copies kBlock ASCII units to the other width. The block goes through a local copy so that
// the compiler, which cannot tell that the two do not overlap, still makes vector code of it.
template <class From, class To>
void CopyBlock(const From* from, To* to) {
  From block[kBlock];
  std::memcpy(block, from, sizeof block);
  for (int32_t k = 0; k < kBlock; ++k) to[k] = static_cast<To>(block[k]);
}

// ---- Decoding ----

// How the bytes at a lead decode: the number consumed and the code point (U+FFFD for a
// malformed part).
struct Sequence {
  int32_t bytes;
  char32_t codePoint;
};

// The sequence starting at source[i], with every bound checked.
Sequence ReadSequence(const uint8_t* source, int32_t i, int32_t length) {
  uint8_t lead = source[i];
  int32_t left = length - i - 1;
  constexpr Sequence kMalformedLead{1, kReplacement};
  if (lead < 0x80) return {1, lead};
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

int32_t UnitsOf(char32_t codePoint) {
  return codePoint < 0x10000 ? 1 : 2;
}

// The units of a sequence's code point; returns how many.
int32_t StoreCodePoint(char32_t codePoint, char16_t* at) {
  if (codePoint < 0x10000) {
    at[0] = static_cast<char16_t>(codePoint);
    return 1;
  }
  char32_t offset = codePoint - 0x10000;
  at[0] = static_cast<char16_t>(0xD800 | (offset >> 10));
  at[1] = static_cast<char16_t>(0xDC00 | (offset & 0x3FF));
  return 2;
}

// A well-formed two-byte character at `at` (the byte after the lead exists).
bool IsTwoByteCharacter(const uint8_t* at) {
  uint16_t bytes = LoadLe16(at);  // a lead of 110xxxxx but for C0 and C1, and a continuation
  return (bytes & 0xC0E0) == 0x80C0 && (bytes & 0x001E) != 0;
}

// A well-formed three-byte character at `at`, encoded surrogates included (the two bytes after
// the lead exist).
bool IsThreeByteCharacter(const uint8_t* at) {
  return (at[0] & 0xF0) == 0xE0 && IsContinuation(at[1]) && IsContinuation(at[2]) &&
         (at[0] != 0xE0 || at[1] >= 0xA0);
}

// True when the low three of four bytes, the first lowest, are a well-formed three-byte
// character: a lead of 1110xxxx, two continuation bytes, and no overlong form (a lead of E0 needs
// a second byte from A0).
bool IsThreeByteForm(uint32_t bytes) {
  return (bytes & 0x00C0C0F0u) == 0x008080E0u && (bytes & 0x0000200Fu) != 0;
}

// The unit of the three-byte character in the low three of four bytes.
char16_t ThreeByteUnitOf(uint32_t bytes) {
  return static_cast<char16_t>((bytes & 0x0F) << 12 | (bytes >> 2 & 0x0FC0) | (bytes >> 16 & 0x3F));
}

// True when the eight bytes are four well-formed two-byte characters: leads of 110xxxxx but
// for C0 and C1 (bits 1 to 4 not all clear), each followed by a continuation byte.
bool AreTwoByteCharacters(uint64_t bytes) {
  constexpr uint64_t kTopBits = 0x8000800080008000u;
  return (bytes & 0xC0E0C0E0C0E0C0E0u) == 0x80C080C080C080C0u &&
         (((bytes & 0x001E001E001E001Eu) + 0x7FFF7FFF7FFF7FFFu) & kTopBits) == kTopBits;
}

// The units of four two-byte characters, in 16-bit lanes.
uint64_t TwoByteUnits(uint64_t bytes) {
  return (bytes & 0x001F001F001F001Fu) << 6 | (bytes >> 8 & 0x003F003F003F003Fu);
}

// Stores the four 16-bit lanes of `lanes` as units, the lowest first.
void StoreUnits(char16_t* at, uint64_t lanes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &lanes, sizeof lanes);
  } else {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<char16_t>(lanes >> (16 * k));
  }
}

char16_t TwoByteUnit(const uint8_t* at) {
  return static_cast<char16_t>((at[0] & 0x1F) << 6 | (at[1] & 0x3F));
}

char16_t ThreeByteUnit(const uint8_t* at) {
  return static_cast<char16_t>((at[0] & 0x0F) << 12 | (at[1] & 0x3F) << 6 | (at[2] & 0x3F));
}

// Where a decoding pass stands.
struct DecodeState {
  int32_t i = 0;    // input position
  int64_t out = 0;  // output position
};

// Whether a pass stores what it decodes or only counts it.
enum class Pass { kCount, kStore };

// Takes in in[i] when it is a lone ASCII byte, a space between words, that the run of characters
// of `isOfRun` goes on after; false when it is not.
template <Pass kPass, class IsOfRun>
bool TakeSpaceInRun(const uint8_t* in, int32_t& i, int32_t limit, IsOfRun isOfRun,
                    char16_t* destination, int64_t& out) {
  if (limit - i < 2 || in[i] >= 0x80 || !isOfRun(in + i + 1)) return false;
  if constexpr (kPass == Pass::kStore) destination[out] = in[i];
  ++out;
  ++i;
  return true;
}

// Decodes the leads from state.i up to `limit`; a storing pass has room for a unit a byte
// (and three more), so it goes without checks.
template <Pass kPass>
void DecodeStretch(const uint8_t* in, int32_t length, int32_t limit, char16_t* destination,
                   DecodeState& state) {
  constexpr bool kStore = kPass == Pass::kStore;
  int32_t i = state.i;
  int64_t out = state.out;
  int32_t interior = std::min(limit, length - 2);      // two bytes follow every lead before it
  int32_t wordInterior = std::min(limit, length - 3);  // and three before this one
  while (i < limit) {
    if (in[i] < 0x80) {
      // A lone ASCII byte (a space between words) is taken as it is, a longer run in blocks.
      if constexpr (kStore) destination[out] = in[i];
      ++out;
      ++i;
      if (i < limit && in[i] < 0x80) {
        for (; limit - i >= kBlock && IsAsciiBlock(in + i); i += kBlock, out += kBlock) {
          if constexpr (kStore) CopyBlock(in + i, destination + out);
        }
        for (; i < limit && in[i] < 0x80; ++i, ++out) {
          if constexpr (kStore) destination[out] = in[i];
        }
      }
      continue;
    }
    // Runs of one length, two-byte characters four at a time while they last; the spaces
    // between their words are taken in.
    if (i < interior && IsTwoByteCharacter(in + i)) {
      for (;;) {
        for (uint64_t bytes; interior - i >= 8 && AreTwoByteCharacters(bytes = LoadLe64(in + i));
             i += 8, out += 4) {
          if constexpr (kStore) StoreUnits(destination + out, TwoByteUnits(bytes));
        }
        for (; i < interior && IsTwoByteCharacter(in + i); i += 2, ++out) {
          if constexpr (kStore) destination[out] = TwoByteUnit(in + i);
        }
        if (!TakeSpaceInRun<kPass>(in, i, interior, IsTwoByteCharacter, destination, out)) break;
      }
      continue;
    }
    if (i < interior && IsThreeByteCharacter(in + i)) {
      for (;;) {
        for (uint32_t bytes; i < wordInterior && IsThreeByteForm(bytes = LoadLe32(in + i));
             i += 3, ++out) {
          if constexpr (kStore) destination[out] = ThreeByteUnitOf(bytes);
        }
        for (; i < interior && IsThreeByteCharacter(in + i); i += 3, ++out) {
          if constexpr (kStore) destination[out] = ThreeByteUnit(in + i);
        }
        if (!TakeSpaceInRun<kPass>(in, i, interior, IsThreeByteCharacter, destination, out)) break;
      }
      continue;
    }
    // A four-byte character, a malformed part, or a character at the very end.
    Sequence sequence = ReadSequence(in, i, length);
    if constexpr (kStore) {
      out += StoreCodePoint(sequence.codePoint, destination + out);
    } else {
      out += UnitsOf(sequence.codePoint);
    }
    i += sequence.bytes;
  }
  state = {i, out};
}

// Decodes the leads from state.i up to `limit` as DecodeStretch does, with the vector steps (if
// any) taking what they can, the characters they leave taken one at a time, and the last bytes,
// too few for the steps, through DecodeStretch.
void DecodeStretchWithSteps(const uint8_t* in, int32_t length, int32_t limit, char16_t* destination,
                            Utf8DecodeSteps steps, DecodeState& state) {
  int32_t i = state.i;
  int64_t out = state.out;
  RunVectorSteps(steps, in, limit, destination, i, out, [&] {
    Sequence sequence = ReadSequence(in, i, length);
    out += StoreCodePoint(sequence.codePoint, destination + out);
    i += sequence.bytes;
  });
  state = {i, out};
  DecodeStretch<Pass::kStore>(in, length, limit, destination, state);
}

// Decodes from state.i one character at a time while each fits in `capacity`, then counts the
// rest; returns the number of units stored.
int64_t DecodeChecked(const uint8_t* in, int32_t length, char16_t* destination, int64_t capacity,
                      DecodeState& state) {
  while (state.i < length) {
    Sequence sequence = ReadSequence(in, state.i, length);
    if (state.out + UnitsOf(sequence.codePoint) > capacity) break;
    state.out += StoreCodePoint(sequence.codePoint, destination + state.out);
    state.i += sequence.bytes;
  }
  int64_t stored = state.out;
  DecodeStretch<Pass::kCount>(in, length, length, nullptr, state);
  return stored;
}

// ---- Encoding ----

// The bytes a size query counts for a unit: a high surrogate as if it began a pair.
int32_t CountedBytes(char16_t unit) {
  return 1 + int32_t{unit >= 0x80} + int32_t{unit >= 0x800} + int32_t{IsHighSurrogate(unit)};
}

// The bytes a size query counts for the units from `from`, a block at a time.
int64_t CountBytes(const char16_t* source, int32_t from, int32_t length) {
  int64_t bytes = 0;
  int32_t i = from;
  for (; length - i >= kBlock; i += kBlock) {
    int32_t block = 0;
    for (int32_t k = 0; k < kBlock; ++k) block += CountedBytes(source[i + k]);
    bytes += block;
  }
  for (; i < length; ++i) bytes += CountedBytes(source[i]);
  return bytes;
}

// Four units in the lanes of a word, the first lowest.
uint64_t FourUnits(const char16_t* at) {
  return at[0] | static_cast<uint64_t>(at[1]) << 16 | static_cast<uint64_t>(at[2]) << 32 |
         static_cast<uint64_t>(at[3]) << 48;
}

// True when no lane of `units` reaches U+0800.
bool AreBelowThreeBytes(uint64_t units) {
  return (units & 0xF800F800F800F800u) == 0;
}

// True when every lane of `units` is from U+0080 to U+07FF: no bit above bit 10, one at least
// from bit 7 up.
bool AreTwoByteUnits(uint64_t units) {
  constexpr uint64_t kTopBits = 0x8000800080008000u;
  return (units & 0xF800F800F800F800u) == 0 &&
         (((units & 0x0780078007800780u) + 0x7FFF7FFF7FFF7FFFu) & kTopBits) == kTopBits;
}

// The two-byte forms of four units from U+0080 to U+07FF, each in the lane of its unit, lead
// lowest: the eight bytes in order.
uint64_t TwoByteForms(uint64_t units) {
  return (units >> 6 & 0x001F001F001F001Fu) | (units & 0x003F003F003F003Fu) << 8 |
         0x80C080C080C080C0u;
}

// True when no lane of `units` is a high surrogate: the top six bits of none are those of one.
bool HaveNoHighSurrogate(uint64_t units) {
  constexpr uint64_t kTopBits = 0x8000800080008000u;
  uint64_t lanes = (units ^ 0xD800D800D800D800u) >> 10 & 0x003F003F003F003Fu;
  return ((lanes + 0x7FFF7FFF7FFF7FFFu) & kTopBits) == kTopBits;  // no lane is 0
}

// The two bytes of a unit from U+0080 to U+07FF, first byte lowest.
constexpr uint16_t TwoBytes(char16_t unit) {
  return static_cast<uint16_t>((0xC0 | unit >> 6) | (0x80 | (unit & 0x3F)) << 8);
}

// The three bytes of a unit from U+0800, first byte lowest.
constexpr uint32_t ThreeBytes(char16_t unit) {
  return static_cast<uint32_t>((0xE0 | unit >> 12) | (0x80 | ((unit >> 6) & 0x3F)) << 8 |
                               (0x80 | (unit & 0x3F)) << 16);
}

// The UTF-8 form of every unit below U+0800: its bytes, first lowest, and their count above them.
constexpr auto kShortForms = [] {
  std::array<uint32_t, 0x800> forms{};
  for (uint32_t unit = 0; unit < 0x800; ++unit) {
    forms[unit] =
        unit < 0x80 ? (unit | 1u << 16) : (TwoBytes(static_cast<char16_t>(unit)) | 2u << 16);
  }
  return forms;
}();

// The UTF-8 form of the 64 units from `n << 6` up, but for the low six bits of their last byte,
// first byte lowest, with their count in the top byte. A surrogate gets its three-byte form.
constexpr auto kForms = [] {
  std::array<uint32_t, 0x400> forms{};
  for (uint32_t n = 0; n < 0x400; ++n) {
    auto unit = static_cast<char16_t>(n << 6);
    if (unit < 0x80) {
      forms[n] = unit | 1u << 24;
    } else if (unit < 0x800) {
      forms[n] = TwoBytes(unit) | 2u << 24;
    } else {
      forms[n] = ThreeBytes(unit) | 3u << 24;
    }
  }
  return forms;
}();

// Stores the form of a unit below U+0800, two bytes whatever its length, and returns its length.
int32_t StoreShortForm(char16_t unit, uint8_t* at) {
  uint32_t form = kShortForms[unit];
  StoreLe16(at, static_cast<uint16_t>(form));
  return static_cast<int32_t>(form >> 16);
}

// Stores the form of a unit that is not a high surrogate, four bytes whatever its length, and
// returns its length.
int32_t StoreForm(char16_t unit, uint8_t* at) {
  uint32_t form = kForms[unit >> 6];
  uint32_t length = form >> 24;
  StoreLe32(at, form | (unit & 0x3Fu) << (8 * length - 8));
  return static_cast<int32_t>(length);
}

// Stores the form of a unit that is not a high surrogate byte by byte, none past its length, with
// no branch on it: the bytes past the length land on the form's last byte before it is stored.
int32_t StoreFormExactly(char16_t unit, uint8_t* at) {
  uint32_t form = kForms[unit >> 6];
  uint32_t length = form >> 24;
  uint32_t bytes = form | (unit & 0x3Fu) << (8 * length - 8);
  int32_t last = static_cast<int32_t>(length) - 1;
  at[std::min(2, last)] = static_cast<uint8_t>(bytes >> 16);
  at[std::min(1, last)] = static_cast<uint8_t>(bytes >> 8);
  at[0] = static_cast<uint8_t>(bytes);
  return last + 1;
}

// What encoding a character took: the units read and the bytes written.
struct Encoded {
  int32_t units;
  int32_t bytes;
};

// Encodes the character at `at`, a pair whole, with `left` units from `at` to the end of the
// text. The room needed is CountedBytes of the unit.
Encoded StoreCharacter(const char16_t* at, int32_t left, uint8_t* out) {
  char16_t unit = at[0];
  if (unit < 0x80) {
    out[0] = static_cast<uint8_t>(unit);
    return {1, 1};
  }
  if (unit < 0x800) {
    StoreLe16(out, TwoBytes(unit));
    return {1, 2};
  }
  if (!IsHighSurrogate(unit)) {  // a lone low surrogate keeps its three-byte form
    uint32_t bytes = ThreeBytes(unit);
    StoreLe16(out, static_cast<uint16_t>(bytes));
    out[2] = static_cast<uint8_t>(bytes >> 16);
    return {1, 3};
  }
  if (left > 1 && IsLowSurrogate(at[1])) {
    char32_t codePoint = 0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) +
                         static_cast<char32_t>(at[1] - 0xDC00);
    StoreLe32(out, static_cast<uint32_t>(0xF0 | codePoint >> 18) |
                       static_cast<uint32_t>(0x80 | ((codePoint >> 12) & 0x3F)) << 8 |
                       static_cast<uint32_t>(0x80 | ((codePoint >> 6) & 0x3F)) << 16 |
                       static_cast<uint32_t>(0x80 | (codePoint & 0x3F)) << 24);
    return {2, 4};
  }
  out[0] = '?';  // unpaired: the surrogate alone is replaced, whatever follows is kept
  return {1, 1};
}

// Where an encoding pass stands.
struct EncodeState {
  int32_t i = 0;         // input position
  int64_t position = 0;  // output position
};

// Encodes the units from state.i up to `limit` (a pair that starts before it is taken whole),
// with room for three bytes a unit, so without checks.
void EncodeStretch(const char16_t* source, int32_t length, int32_t limit, uint8_t* out,
                   EncodeState& state) {
  int32_t i = state.i;
  int64_t position = state.position;
  while (i < limit) {
    if (source[i] < 0x80) {
      // A lone ASCII unit (a space between words) is taken as it is, a longer run in blocks.
      out[position++] = static_cast<uint8_t>(source[i++]);
      if (i < limit && source[i] < 0x80) {
        for (; limit - i >= kBlock && IsAsciiBlock(source + i); i += kBlock, position += kBlock) {
          CopyBlock(source + i, out + position);
        }
        for (; i < limit && source[i] < 0x80; ++i)
          out[position++] = static_cast<uint8_t>(source[i]);
      }
      continue;
    }
    // Four units at a time while they last, spaces between words among them, through the
    // table of their forms: that of the units below U+0800 where it serves. A form stores up to
    // three bytes too many, which the three units after the block overwrite. A block of mostly
    // ASCII ends the steps, for the ASCII loop to take.
    while (limit - i >= 7) {
      uint64_t units = FourUnits(source + i);
      int64_t start = position;
      if (AreTwoByteUnits(units)) {
        StoreLe64(out + position, TwoByteForms(units));
        position += 8;
      } else if (AreBelowThreeBytes(units)) {
        position += StoreShortForm(source[i], out + position);
        position += StoreShortForm(source[i + 1], out + position);
        position += StoreShortForm(source[i + 2], out + position);
        position += StoreShortForm(source[i + 3], out + position);
      } else if (HaveNoHighSurrogate(units)) {
        position += StoreForm(source[i], out + position);
        position += StoreForm(source[i + 1], out + position);
        position += StoreForm(source[i + 2], out + position);
        position += StoreForm(source[i + 3], out + position);
      } else {
        break;
      }
      i += 4;
      if (position - start == 4) break;
    }
    if (limit - i < 7) {
      // The last units of a stretch, fewer than a step takes: in a short text a good part of
      // it, so they go without a branch on their lengths, up to a high surrogate.
      for (; i < limit && !IsHighSurrogate(source[i]); ++i) {
        position += StoreFormExactly(source[i], out + position);
      }
      if (i == limit) break;
    }
    Encoded encoded = StoreCharacter(source + i, length - i, out + position);
    i += encoded.units;
    position += encoded.bytes;
  }
  state = {i, position};
}

// Encodes the units from state.i up to `limit` as EncodeStretch does, with the vector steps (if
// any) taking what they can, the characters they leave taken one at a time, and the last units,
// too few for the steps, through EncodeStretch.
void EncodeStretchWithSteps(const char16_t* source, int32_t length, int32_t limit, uint8_t* out,
                            Utf8EncodeSteps steps, EncodeState& state) {
  int32_t i = state.i;
  int64_t position = state.position;
  RunVectorSteps(steps, source, limit, out, i, position, [&] {
    Encoded encoded = StoreCharacter(source + i, length - i, out + position);
    i += encoded.units;
    position += encoded.bytes;
  });
  state = {i, position};
  EncodeStretch(source, length, limit, out, state);
}

// Encodes from state.i one character at a time while each fits in `capacity`, then counts the
// rest as a size query does.
void EncodeChecked(const char16_t* source, int32_t length, uint8_t* out, int64_t capacity,
                   EncodeState& state) {
  while (state.i < length && state.position + CountedBytes(source[state.i]) <= capacity) {
    Encoded encoded = StoreCharacter(source + state.i, length - state.i, out + state.position);
    state.i += encoded.units;
    state.position += encoded.bytes;
  }
  state.position += CountBytes(source, state.i, length);
}

}  // namespace

int32_t Utf8Encode(const char16_t* source, int32_t length, char* destination, int32_t capacity) {
  if (length < 0) return 0;
  if (destination == nullptr || capacity <= 0) return ClampToInt32(CountBytes(source, 0, length));
  auto* out = reinterpret_cast<uint8_t*>(destination);
  // A text too short for the vector steps goes without looking them up.
  Utf8EncodeSteps steps = length > kStepsLeast ? CurrentUtf8Kernels().encode : nullptr;
  EncodeState state;
  // No unit takes more than three bytes (a pair four for its two), so a stretch of a third of
  // the room left, less one for a pair's partner, cannot overrun.
  while (state.i < length) {
    int64_t units = (capacity - state.position) / 3 - 1;
    if (units < kShortestStretch && units < length - state.i) break;
    int32_t limit = units >= length - state.i ? length : state.i + static_cast<int32_t>(units);
    EncodeStretchWithSteps(source, length, limit, out, steps, state);
  }
  if (state.i < length) EncodeChecked(source, length, out, capacity, state);
  if (state.position <= capacity) out[state.position] = 0;
  return ClampToInt32(state.position);
}

int32_t Utf8Decode(const char* source, int32_t length, char16_t* destination, int32_t capacity,
                   int32_t* stored) {
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  length = std::max(length, 0);  // a negative length decodes nothing
  DecodeState state;
  int64_t written = 0;
  if (destination == nullptr || capacity <= 0) {
    DecodeStretch<Pass::kCount>(in, length, length, nullptr, state);
  } else {
    // No byte gives more than one unit, so leads up to the room left (less three for the
    // continuation bytes of the last one) cannot overrun.
    Utf8DecodeSteps steps = length > kStepsLeast ? CurrentUtf8Kernels().decode : nullptr;
    while (state.i < length) {
      int64_t bytes = capacity - state.out - 3;
      if (bytes < kShortestStretch && bytes < length - state.i) break;
      int32_t limit = bytes >= length - state.i ? length : state.i + static_cast<int32_t>(bytes);
      DecodeStretchWithSteps(in, length, limit, destination, steps, state);
    }
    written =
        state.i < length ? DecodeChecked(in, length, destination, capacity, state) : state.out;
    if (state.out <= capacity) destination[state.out] = 0;
  }
  if (stored != nullptr) *stored = static_cast<int32_t>(written);
  return static_cast<int32_t>(state.out);
}
