// The UTF-8 codec's SSE2 kernels, for every x86-64 processor: the units of 16 leads, or the forms
// of 8 or 16 units, are built in vector lanes and stored one lane at a time, as SSE2 has no byte
// shuffle to pack them. ASCII blocks widen and narrow a register at a time.
#include <emmintrin.h>

#include "codepage/utf8_kernels.h"
#include "codepage/utf8_vector_steps.h"

namespace {

__m128i Load128(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

void Store128(void* at, __m128i value) {
  _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

// b where `mask` is set, a elsewhere.
__m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
}

// One bit a 16-bit lane of two lane masks, the first's lanes lowest.
uint32_t LaneBits(__m128i first, __m128i second) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
}

// The units of 8 leads in 16-bit lanes, from the lanes of the leads and the two bytes after them.
__m128i UnitsOf(__m128i lead, __m128i second, __m128i third) {
  __m128i low6 = _mm_set1_epi16(0x3F);
  second = _mm_and_si128(second, low6);
  third = _mm_and_si128(third, low6);
  __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(lead, _mm_set1_epi16(0x1F)), 6), second);
  __m128i three =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(lead, 12), _mm_slli_epi16(second, 6)), third);
  __m128i units = Select(_mm_cmpgt_epi16(_mm_set1_epi16(0x80), lead), two, lead);
  return Select(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xDF)), units, three);
}

// The forms of 4 units in 32-bit lanes, one to three bytes each, first byte lowest.
__m128i FormsOf(__m128i units) {
  __m128i low6 = _mm_set1_epi32(0x3F);
  __m128i continuation = _mm_set1_epi32(0x80);
  __m128i last = _mm_or_si128(_mm_and_si128(units, low6), continuation);
  __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(units, 6), low6), continuation);
  __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                             _mm_slli_epi32(last, 8));
  __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                               _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
  __m128i forms = Select(_mm_cmpgt_epi32(units, _mm_set1_epi32(0x7F)), units, two);
  return Select(_mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF)), forms, three);
}

// The two-byte forms of 8 units below U+0800 in 16-bit lanes, first byte lowest.
__m128i ShortFormsOf(__m128i units) {
  __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
  __m128i trail = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
  __m128i forms = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
  return Select(_mm_cmpgt_epi16(_mm_set1_epi16(0x80), units), forms, units);
}

struct Sse2 {
  struct Window {
    __m128i low;
    __m128i high;
  };

  static Window Load(const uint8_t* at) { return {Load128(at), Load128(at + 16)}; }

  template <uint8_t kThreshold>
  static uint32_t AtLeast(Window bytes) {
    auto half = [](__m128i part) {
      if constexpr (kThreshold == 0x80) return static_cast<uint32_t>(_mm_movemask_epi8(part));
      __m128i floor = _mm_set1_epi8(static_cast<char>(kThreshold));
      return static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(part, floor), part)));
    };
    return half(bytes.low) | half(bytes.high) << 16;
  }

  static void WidenAscii(const uint8_t* at, char16_t* out) {
    __m128i zero = _mm_setzero_si128();
    for (int32_t half = 0; half < 2; ++half) {
      __m128i bytes = Load128(at + 16 * half);
      Store128(out + 16 * half, _mm_unpacklo_epi8(bytes, zero));
      Store128(out + 16 * half + 8, _mm_unpackhi_epi8(bytes, zero));
    }
  }

  static void DecodeSixteen(const uint8_t* at, uint32_t starts, char16_t* out) {
    __m128i zero = _mm_setzero_si128();
    __m128i lead = Load128(at);
    __m128i second = Load128(at + 1);
    __m128i third = Load128(at + 2);
    uint16_t units[16];
    Store128(units, UnitsOf(_mm_unpacklo_epi8(lead, zero), _mm_unpacklo_epi8(second, zero),
                            _mm_unpacklo_epi8(third, zero)));
    Store128(units + 8, UnitsOf(_mm_unpackhi_epi8(lead, zero), _mm_unpackhi_epi8(second, zero),
                                _mm_unpackhi_epi8(third, zero)));
    StoreStartLanes(units, starts, out);
  }

  static void Classify(const char16_t* at, uint32_t& ascii, uint32_t& belowThreeBytes,
                       uint32_t& highSurrogates) {
    __m128i first = Load128(at);
    __m128i second = Load128(at + 8);
    __m128i zero = _mm_setzero_si128();
    auto below = [&](short bits) {
      __m128i mask = _mm_set1_epi16(bits);
      return LaneBits(_mm_cmpeq_epi16(_mm_and_si128(first, mask), zero),
                      _mm_cmpeq_epi16(_mm_and_si128(second, mask), zero));
    };
    ascii = below(-0x80);
    belowThreeBytes = below(-0x800);
    __m128i top6 = _mm_set1_epi16(-0x400);
    __m128i high = _mm_set1_epi16(-0x2800);
    highSurrogates = LaneBits(_mm_cmpeq_epi16(_mm_and_si128(first, top6), high),
                              _mm_cmpeq_epi16(_mm_and_si128(second, top6), high));
  }

  static bool AllAscii(const char16_t* at) {
    __m128i any = _mm_or_si128(_mm_or_si128(Load128(at), Load128(at + 8)),
                               _mm_or_si128(Load128(at + 16), Load128(at + 24)));
    __m128i high = _mm_and_si128(any, _mm_set1_epi16(-0x80));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) == 0xFFFF;
  }

  static void NarrowAscii(const char16_t* at, uint8_t* out) {
    Store128(out, _mm_packus_epi16(Load128(at), Load128(at + 8)));
  }

  static int32_t EncodeShort(const char16_t* at, uint32_t twoBytes, uint8_t* out) {
    uint16_t forms[16];
    Store128(forms, ShortFormsOf(Load128(at)));
    Store128(forms + 8, ShortFormsOf(Load128(at + 8)));
    return StoreShortForms(forms, twoBytes, out);
  }

  static int32_t EncodeEight(const char16_t* at, int32_t count, uint8_t* out) {
    __m128i units = Load128(at);
    __m128i zero = _mm_setzero_si128();
    uint32_t forms[8];
    Store128(forms, FormsOf(_mm_unpacklo_epi16(units, zero)));
    Store128(forms + 4, FormsOf(_mm_unpackhi_epi16(units, zero)));
    return StoreForms(forms, at, count, out);
  }
};

}  // namespace

void DecodeStepsSse2(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o) {
  DecodeWindows<Sse2>(in, limit, out, i, o);
}

void EncodeStepsSse2(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o) {
  EncodeBlocks<Sse2>(in, limit, out, i, o);
}
