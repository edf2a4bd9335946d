// The UTF-8 codec's AVX2 kernels: 16 leads decoded at once in 16-bit lanes and packed with a byte
// shuffle; 16 units encoded at once, their forms built in 16- or 32-bit lanes and packed the
// same way. Built with -mavx2 -mpopcnt for this file alone and run only where the processor has
// them (see utf8_dispatch_x86.cc).
#include <immintrin.h>

#include "codepage/utf8_kernels.h"
#include "codepage/utf8_shuffle_tables.h"
#include "codepage/utf8_vector_steps.h"

namespace {

__m128i Row(const utf8_shuffles::Rows& rows, uint32_t mask) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.row[mask]));
}

// The 256-bit byte shuffle works inside each 128-bit half and cannot move a byte across, so each
// half gets a row of its own, picked by its own mask.
__m256i TwoRows(const utf8_shuffles::Rows& rows, uint32_t low, uint32_t high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Row(rows, low)), Row(rows, high), 1);
}

void Store128(void* at, __m128i value) {
  _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

// One bit a 16-bit lane from a lane mask, lanes 0..15.
uint32_t LaneBits(__m256i lanes) {
  // The pack also works by halves: lanes 0..7 land in mask bits 0..7 and, repeated, in 8..15;
  // lanes 8..15 land in bits 16..23 and again in 24..31. Shifting by 8 brings the second group
  // down next to the first.
  auto bytes = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(lanes, lanes)));
  return (bytes & 0xFF) | (bytes >> 8 & 0xFF00);
}

// The operations that DecodeWindows and EncodeBlocks are instantiated with. Loads and stores have
// fixed widths whatever the characters need, so the caller must leave room for the whole width,
// not just for the length returned.
struct Avx2 {
  using Window = __m256i;

  static Window Load(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }

  template <uint8_t kThreshold>
  static uint32_t AtLeast(Window bytes) {
    // The sign bit of a byte is set exactly from 0x80 up, so this threshold needs no compare.
    if constexpr (kThreshold == 0x80) return static_cast<uint32_t>(_mm256_movemask_epi8(bytes));
    __m256i floor = _mm256_set1_epi8(static_cast<char>(kThreshold));
    // AVX2 compares bytes only as signed; a byte equals its unsigned maximum with the threshold
    // exactly when it is not below it.
    __m256i atLeast = _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, floor), bytes);
    return static_cast<uint32_t>(_mm256_movemask_epi8(atLeast));
  }

  static void WidenAscii(const uint8_t* at, char16_t* out) {
    __m256i bytes = Load(at);
    auto* to = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(to, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    _mm256_storeu_si256(to + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
  }

  // Decodes every lane as if a lead stood there, in all three lengths, then keeps the lanes
  // flagged in `starts`. That mask must fit in 16 bits, as each half of it indexes a table. Reads
  // 18 bytes from `at`; four-byte characters have no form here.
  static void DecodeSixteen(const uint8_t* at, uint32_t starts, char16_t* out) {
    auto bytesAt = [&](int32_t offset) {
      return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)));
    };
    __m256i low6 = _mm256_set1_epi16(0x3F);
    __m256i lead = bytesAt(0);
    __m256i second = _mm256_and_si256(bytesAt(1), low6);
    __m256i third = _mm256_and_si256(bytesAt(2), low6);
    __m256i two = _mm256_or_si256(
        _mm256_slli_epi16(_mm256_and_si256(lead, _mm256_set1_epi16(0x1F)), 6), second);
    // The 16-bit lane drops the lead's marker bits: E2 82 AC gives 0x2000 | 0x0080 | 0x002C,
    // U+20AC.
    __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(lead, 12), _mm256_slli_epi16(second, 6)), third);
    __m256i isAscii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), lead);
    __m256i isThree = _mm256_cmpgt_epi16(lead, _mm256_set1_epi16(0xDF));
    __m256i units = _mm256_blendv_epi8(two, lead, isAscii);
    units = _mm256_blendv_epi8(units, three, isThree);
    uint32_t low = starts & 0xFF;
    uint32_t high = starts >> 8;
    __m256i packed = _mm256_shuffle_epi8(units, TwoRows(utf8_shuffles::kPackLanes, low, high));
    Store128(out, _mm256_castsi256_si128(packed));
    // Must follow the first store, whose eight units may include surplus ones after the kept ones;
    // this one overwrites them. Up to 16 units are written, however few are kept.
    Store128(out + __builtin_popcount(low), _mm256_extracti128_si256(packed, 1));
  }

  static void Classify(const char16_t* at, uint32_t& ascii, uint32_t& belowThreeBytes,
                       uint32_t& highSurrogates) {
    __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i zero = _mm256_setzero_si256();
    // As 16-bit masks, -0x80 is 0xFF80, -0x800 is 0xF800 and -0x400 is 0xFC00; -0x2800 is 0xD800,
    // the top six bits of a high surrogate.
    ascii = LaneBits(_mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), zero));
    belowThreeBytes =
        LaneBits(_mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x800)), zero));
    __m256i top6 = _mm256_and_si256(units, _mm256_set1_epi16(-0x400));
    highSurrogates = LaneBits(_mm256_cmpeq_epi16(top6, _mm256_set1_epi16(-0x2800)));
  }

  static bool AllAscii(const char16_t* at) {
    const auto* units = reinterpret_cast<const __m256i*>(at);
    __m256i any = _mm256_or_si256(_mm256_loadu_si256(units), _mm256_loadu_si256(units + 1));
    return _mm256_testz_si256(any, _mm256_set1_epi16(-0x80)) != 0;
  }

  static void NarrowAscii(const char16_t* at, uint8_t* out) {
    __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m128i bytes =
        _mm_packus_epi16(_mm256_castsi256_si128(units), _mm256_extracti128_si256(units, 1));
    Store128(out, bytes);
  }

  // Encodes 16 units, all of them below U+0800, with a bit of `twoBytes` set for each from U+0080.
  // U+00E9 becomes the lane 0xA9C3, stored as C3 A9. Returns 16 plus the number of bits set.
  static int32_t EncodeShort(const char16_t* at, uint32_t twoBytes, uint8_t* out) {
    __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // Two-byte forms: 110xxxxx from the high bits, 10xxxxxx from the low six, above it.
    __m256i lead = _mm256_or_si256(_mm256_srli_epi16(units, 6), _mm256_set1_epi16(0xC0));
    __m256i trail =
        _mm256_or_si256(_mm256_and_si256(units, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    __m256i forms = _mm256_or_si256(lead, _mm256_slli_epi16(trail, 8));
    // The compare is signed, so a unit from 0x8000 would pass for ASCII; the limit on the units
    // rules that out.
    __m256i isAscii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), units);
    forms = _mm256_blendv_epi8(forms, units, isAscii);
    uint32_t low = twoBytes & 0xFF;
    uint32_t high = twoBytes >> 8;
    __m256i packed = _mm256_shuffle_epi8(forms, TwoRows(utf8_shuffles::kPackShortForms, low, high));
    int32_t lowBytes = 8 + __builtin_popcount(low);
    Store128(out, _mm256_castsi256_si128(packed));
    Store128(out + lowBytes, _mm256_extracti128_si256(packed, 1));
    return lowBytes + 8 + __builtin_popcount(high);
  }

  // Encodes eight units in 32-bit lanes, as three bytes do not fit in 16, but returns the length
  // of the first `count` alone (0 to 8); later output is to overwrite the rest. Surrogates are not
  // looked for: a high one in a counted lane would get three bytes of its own.
  static int32_t EncodeEight(const char16_t* at, int32_t count, uint8_t* out) {
    __m256i units = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    __m256i low6 = _mm256_set1_epi32(0x3F);
    __m256i continuation = _mm256_set1_epi32(0x80);
    __m256i last = _mm256_or_si256(_mm256_and_si256(units, low6), continuation);
    __m256i middle =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(units, 6), low6), continuation);
    __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(units, 6), _mm256_set1_epi32(0xC0)),
                        _mm256_slli_epi32(last, 8));
    __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(units, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 16)));
    __m256i atLeast80 = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(0x7F));
    __m256i atLeast800 = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(0x7FF));
    __m256i forms = _mm256_blendv_epi8(units, two, atLeast80);
    // Has to come after the two-byte blend, whose mask also covers the units from U+0800.
    forms = _mm256_blendv_epi8(forms, three, atLeast800);
    auto wide = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(atLeast80)));
    auto long3 = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(atLeast800)));
    // Four bits for the units of two bytes or more, then four for those of three, so the bits set
    // are the bytes needed beyond one a unit.
    uint32_t low = (wide & 0xF) | (long3 & 0xF) << 4;
    uint32_t high = (wide >> 4) | (long3 >> 4) << 4;
    __m256i packed = _mm256_shuffle_epi8(forms, TwoRows(utf8_shuffles::kPackForms, low, high));
    int32_t lowBytes = 4 + __builtin_popcount(low);
    Store128(out, _mm256_castsi256_si128(packed));
    Store128(out + lowBytes, _mm256_extracti128_si256(packed, 1));
    // With a count of 3 the mask is 0b111: for U+0061, U+00E9 and U+20AC the sum is 3 + 2 + 1 = 6
    // bytes.
    uint32_t counted = (1u << count) - 1;  // the lanes whose bytes are kept
    return count + __builtin_popcount(wide & counted) + __builtin_popcount(long3 & counted);
  }
};

}  // namespace

// Advances `i` and `o` in place; a caller that finds `i` unchanged knows that nothing was taken
// and moves on by single characters.
void DecodeStepsAvx2(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o) {
  DecodeWindows<Avx2>(in, limit, out, i, o);
}

void EncodeStepsAvx2(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o) {
  EncodeBlocks<Avx2>(in, limit, out, i, o);
}
