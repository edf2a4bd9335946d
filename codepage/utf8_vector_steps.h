// The steps the vector back-ends of the UTF-8 codec share, written once over each back-end's
// instructions: which prefix of a 32-byte window holds only whole, well-formed characters (from
// masks of the bytes at or above a few thresholds), and the loops over windows and blocks.
// Included only by the back-end files, which are compiled for their instruction sets: so that no
// code built for one of them can stand in for portable code elsewhere, everything here has
// internal linkage and nothing from the standard library is used.
#pragma once

#include <cstdint>

namespace {

// ---- Decoding ----

// A window is 32 bytes; the units of 16 leads are made at once, reading two bytes after them.
// A step may leave up to 8 scratch units past its output, which the stores after it must cover:
// it runs only where the bytes left after it, three at most to a unit, give them. The reads
// (34 bytes) stay within that.
constexpr int32_t kWindowBytes = 32;
constexpr int32_t kDecodeScratch = 8;
constexpr int32_t kDecodeReach = kWindowBytes - 1 + 3 * kDecodeScratch;

struct WellFormedPrefix {
  int32_t bytes;    // 0 when the window starts with anything but such a character
  uint32_t starts;  // the leads in it, one bit a byte
};

// The longest prefix of a window that ends where a character starts, at byte 31 at the latest,
// and holds only ASCII, two-byte characters (C2..DF and a continuation) and three-byte characters
// (E0..EF and two continuations, no overlong form after E0; encoded surrogates count as written),
// from the masks of the window's bytes at or above each threshold, one bit a byte, first lowest.
inline WellFormedPrefix FindWellFormedPrefix(uint32_t atLeast80, uint32_t atLeastA0,
                                             uint32_t atLeastC0, uint32_t atLeastC2,
                                             uint32_t atLeastE0, uint32_t atLeastE1,
                                             uint32_t atLeastF0) {
  uint32_t continuation = atLeast80 & ~atLeastC0;
  uint32_t twoByteLead = atLeastC2 & ~atLeastE0;
  uint32_t threeByteLead = atLeastE0 & ~atLeastF0;
  uint32_t badLead = (atLeastC0 & ~atLeastC2) | atLeastF0;
  uint32_t leadE0 = atLeastE0 & ~atLeastE1;
  uint32_t lowContinuation = atLeast80 & ~atLeastA0;  // 80..9F, too low after E0
  uint32_t wanted = (twoByteLead | threeByteLead) << 1 | threeByteLead << 2;
  uint32_t errors = badLead | (continuation ^ wanted) | (leadE0 << 1 & lowContinuation);
  // A cut may fall on a start after the first byte and no later than the first error, where no
  // continuation is wanted: every character before it is then whole.
  uint32_t upToError = errors == 0 ? 0xFFFFFFFFu : (2u << __builtin_ctz(errors)) - 1;
  uint32_t cuts = ~continuation & ~wanted & upToError & ~1u;
  if (cuts == 0) return {0, 0};
  int32_t bytes = 31 - __builtin_clz(cuts);
  return {bytes, ~continuation & ((1u << bytes) - 1)};
}

// Decodes windows from in[i] while the reads stay before `limit`. Backend::Window holds 32 bytes;
// Backend::AtLeast<T> gives their mask at or above T; Backend::WidenAscii stores 32 ASCII bytes
// as units; Backend::DecodeSixteen stores, at out, the units of the leads among 16 bytes (given
// by their mask), reading two bytes past them, and may write up to 16 units whatever it takes.
template <class Backend>
void DecodeWindows(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o) {
  while (limit - i >= kDecodeReach) {
    const uint8_t* at = in + i;
    typename Backend::Window window = Backend::Load(at);
    uint32_t atLeast80 = Backend::template AtLeast<0x80>(window);
    if (atLeast80 == 0) {
      Backend::WidenAscii(at, out + o);
      i += kWindowBytes;
      o += kWindowBytes;
      continue;
    }
    WellFormedPrefix prefix = FindWellFormedPrefix(
        atLeast80, Backend::template AtLeast<0xA0>(window), Backend::template AtLeast<0xC0>(window),
        Backend::template AtLeast<0xC2>(window), Backend::template AtLeast<0xE0>(window),
        Backend::template AtLeast<0xE1>(window), Backend::template AtLeast<0xF0>(window));
    if (prefix.bytes == 0) return;
    uint32_t low = prefix.starts & 0xFFFF;
    uint32_t high = prefix.starts >> 16;
    Backend::DecodeSixteen(at, low, out + o);
    o += __builtin_popcount(low);
    if (high != 0) {
      Backend::DecodeSixteen(at + 16, high, out + o);
      o += __builtin_popcount(high);
    }
    i += prefix.bytes;
    if (prefix.bytes < kWindowBytes - 3) return;  // stopped short of a character it cannot take
  }
}

// Stores the units of the lanes whose bit `starts` has, in order, one store a lane: the
// compaction of the back-ends without a byte shuffle.
inline void StoreStartLanes(const uint16_t units[16], uint32_t starts, char16_t* out) {
  int32_t n = 0;
  for (int32_t k = 0; k < 16; ++k) {
    out[n] = units[k];
    n += static_cast<int32_t>(starts >> k & 1u);
  }
}

// ---- Encoding ----

// A block is 16 units. A step may write 48 bytes and up to 28 scratch bytes past its output;
// with 32 units left after it, the room (three bytes a unit) holds them and the bytes stored
// after it (one at least a unit) cover the scratch.
constexpr int32_t kBlockUnits = 16;
constexpr int32_t kEncodeReach = 3 * kBlockUnits;

// Encodes blocks from in[i] while 48 units are left before `limit`. Backend::AllAscii tells
// whether 32 units are all ASCII; Backend::Classify gives the
// masks of a block's units below U+0080, below U+0800 and among the high surrogates, one bit a
// unit; Backend::NarrowAscii stores 16 ASCII units as bytes; Backend::EncodeShort the 16 units
// below U+0800 (given the mask of the two-byte ones), returning the bytes; Backend::EncodeEight
// the first `count` (1..8) of 8 units, none of them a high surrogate, returning their bytes.
template <class Backend>
void EncodeBlocks(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o) {
  while (limit - i >= kEncodeReach) {
    const char16_t* at = in + i;
    if (Backend::AllAscii(at)) {  // 32 units
      Backend::NarrowAscii(at, out + o);
      Backend::NarrowAscii(at + kBlockUnits, out + o + kBlockUnits);
      i += 2 * kBlockUnits;
      o += 2 * kBlockUnits;
      continue;
    }
    uint32_t ascii;
    uint32_t belowThreeBytes;
    uint32_t highSurrogates;
    Backend::Classify(at, ascii, belowThreeBytes, highSurrogates);
    if (ascii == 0xFFFF) {
      Backend::NarrowAscii(at, out + o);
      i += kBlockUnits;
      o += kBlockUnits;
      continue;
    }
    // The units before the first high surrogate, which the portable loop takes.
    int32_t take = highSurrogates == 0 ? kBlockUnits : __builtin_ctz(highSurrogates);
    if (take == kBlockUnits && belowThreeBytes == 0xFFFF) {
      o += Backend::EncodeShort(at, ~ascii & 0xFFFFu, out + o);
      i += kBlockUnits;
      continue;
    }
    for (int32_t group = 0; group < take; group += 8) {
      int32_t count = take - group < 8 ? take - group : 8;
      o += Backend::EncodeEight(at + group, count, out + o);
    }
    i += take;
    if (take < kBlockUnits) return;
  }
}

// Stores 16 two-byte forms, each of one byte or two as `twoBytes` has its bit; returns the bytes.
inline int32_t StoreShortForms(const uint16_t forms[16], uint32_t twoBytes, uint8_t* out) {
  int32_t n = 0;
  for (int32_t k = 0; k < 16; ++k) {
    out[n] = static_cast<uint8_t>(forms[k]);
    out[n + 1] = static_cast<uint8_t>(forms[k] >> 8);
    n += 1 + static_cast<int32_t>(twoBytes >> k & 1u);
  }
  return n;
}

// Stores the first `count` of 8 forms of one to three bytes, four bytes a store, the lengths
// read from the units; returns the bytes.
inline int32_t StoreForms(const uint32_t forms[8], const char16_t* units, int32_t count,
                          uint8_t* out) {
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t b = 0; b < 4; ++b) out[n + b] = static_cast<uint8_t>(forms[k] >> (8 * b));
    n += 1 + int32_t{units[k] >= 0x80} + int32_t{units[k] >= 0x800};
  }
  return n;
}

}  // namespace
