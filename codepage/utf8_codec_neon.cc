// The UTF-8 codec's NEON kernels, for 32- and 64-bit ARM: the units of 16 leads, or the forms of
// 8 or 16 units, are built in vector lanes and stored one lane at a time, with the instructions
// both have (no 64-bit-only shuffle). Masks come from the lanes through pairwise additions of
// their bits. Built with NEON enabled for this file alone on 32-bit ARM, where it is optional.
#include <arm_neon.h>

#include "codepage/utf8_kernels.h"
#include "codepage/utf8_vector_steps.h"

namespace {

// One bit a byte lane of a lane mask (lanes 0xFF or 0), first lane lowest.
uint32_t ByteBits(uint8x16_t lanes) {
  const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t bits = vandq_u8(lanes, vld1q_u8(weights));
  uint8x8_t sums = vpadd_u8(vget_low_u8(bits), vget_high_u8(bits));
  sums = vpadd_u8(sums, sums);
  sums = vpadd_u8(sums, sums);
  return vget_lane_u16(vreinterpret_u16_u8(sums), 0);
}

// One bit a 16-bit lane of two lane masks, the first's lanes lowest.
uint32_t LaneBits(uint16x8_t first, uint16x8_t second) {
  return ByteBits(vcombine_u8(vmovn_u16(first), vmovn_u16(second)));
}

// b where `mask` is set, a elsewhere.
uint16x8_t Select(uint16x8_t mask, uint16x8_t a, uint16x8_t b) {
  return vbslq_u16(mask, b, a);
}

// The units of 8 leads in 16-bit lanes, from the lanes of the leads and the two bytes after them.
uint16x8_t UnitsOf(uint16x8_t lead, uint16x8_t second, uint16x8_t third) {
  uint16x8_t low6 = vdupq_n_u16(0x3F);
  second = vandq_u16(second, low6);
  third = vandq_u16(third, low6);
  uint16x8_t two = vorrq_u16(vshlq_n_u16(vandq_u16(lead, vdupq_n_u16(0x1F)), 6), second);
  uint16x8_t three = vorrq_u16(vorrq_u16(vshlq_n_u16(lead, 12), vshlq_n_u16(second, 6)), third);
  uint16x8_t units = Select(vcltq_u16(lead, vdupq_n_u16(0x80)), two, lead);
  return Select(vcgtq_u16(lead, vdupq_n_u16(0xDF)), units, three);
}

// The forms of 4 units in 32-bit lanes, one to three bytes each, first byte lowest.
uint32x4_t FormsOf(uint32x4_t units) {
  uint32x4_t low6 = vdupq_n_u32(0x3F);
  uint32x4_t continuation = vdupq_n_u32(0x80);
  uint32x4_t last = vorrq_u32(vandq_u32(units, low6), continuation);
  uint32x4_t middle = vorrq_u32(vandq_u32(vshrq_n_u32(units, 6), low6), continuation);
  uint32x4_t two =
      vorrq_u32(vorrq_u32(vshrq_n_u32(units, 6), vdupq_n_u32(0xC0)), vshlq_n_u32(last, 8));
  uint32x4_t three = vorrq_u32(vorrq_u32(vshrq_n_u32(units, 12), vdupq_n_u32(0xE0)),
                               vorrq_u32(vshlq_n_u32(middle, 8), vshlq_n_u32(last, 16)));
  uint32x4_t forms = vbslq_u32(vcgtq_u32(units, vdupq_n_u32(0x7F)), two, units);
  return vbslq_u32(vcgtq_u32(units, vdupq_n_u32(0x7FF)), three, forms);
}

// The two-byte forms of 8 units below U+0800 in 16-bit lanes, first byte lowest.
uint16x8_t ShortFormsOf(uint16x8_t units) {
  uint16x8_t lead = vorrq_u16(vshrq_n_u16(units, 6), vdupq_n_u16(0xC0));
  uint16x8_t trail = vorrq_u16(vandq_u16(units, vdupq_n_u16(0x3F)), vdupq_n_u16(0x80));
  uint16x8_t forms = vorrq_u16(lead, vshlq_n_u16(trail, 8));
  return Select(vcltq_u16(units, vdupq_n_u16(0x80)), forms, units);
}

uint16x8_t LoadUnits(const char16_t* at) {
  return vld1q_u16(reinterpret_cast<const uint16_t*>(at));
}

struct Neon {
  struct Window {
    uint8x16_t low;
    uint8x16_t high;
  };

  static Window Load(const uint8_t* at) { return {vld1q_u8(at), vld1q_u8(at + 16)}; }

  template <uint8_t kThreshold>
  static uint32_t AtLeast(Window bytes) {
    uint8x16_t floor = vdupq_n_u8(kThreshold);
    return ByteBits(vcgeq_u8(bytes.low, floor)) | ByteBits(vcgeq_u8(bytes.high, floor)) << 16;
  }

  static void WidenAscii(const uint8_t* at, char16_t* out) {
    auto* to = reinterpret_cast<uint16_t*>(out);
    for (int32_t half = 0; half < 2; ++half) {
      uint8x16_t bytes = vld1q_u8(at + 16 * half);
      vst1q_u16(to + 16 * half, vmovl_u8(vget_low_u8(bytes)));
      vst1q_u16(to + 16 * half + 8, vmovl_u8(vget_high_u8(bytes)));
    }
  }

  static void DecodeSixteen(const uint8_t* at, uint32_t starts, char16_t* out) {
    uint8x16_t lead = vld1q_u8(at);
    uint8x16_t second = vld1q_u8(at + 1);
    uint8x16_t third = vld1q_u8(at + 2);
    uint16_t units[16];
    vst1q_u16(units, UnitsOf(vmovl_u8(vget_low_u8(lead)), vmovl_u8(vget_low_u8(second)),
                             vmovl_u8(vget_low_u8(third))));
    vst1q_u16(units + 8, UnitsOf(vmovl_u8(vget_high_u8(lead)), vmovl_u8(vget_high_u8(second)),
                                 vmovl_u8(vget_high_u8(third))));
    StoreStartLanes(units, starts, out);
  }

  static bool AllAscii(const char16_t* at) {
    uint16x8_t any = vorrq_u16(vorrq_u16(LoadUnits(at), LoadUnits(at + 8)),
                               vorrq_u16(LoadUnits(at + 16), LoadUnits(at + 24)));
    uint16x4_t folded = vorr_u16(vget_low_u16(any), vget_high_u16(any));
    uint64_t word = vget_lane_u64(vreinterpret_u64_u16(folded), 0);
    return (word & 0xFF80FF80FF80FF80u) == 0;
  }

  static void Classify(const char16_t* at, uint32_t& ascii, uint32_t& belowThreeBytes,
                       uint32_t& highSurrogates) {
    uint16x8_t first = LoadUnits(at);
    uint16x8_t second = LoadUnits(at + 8);
    auto below = [&](uint16_t bound) {
      uint16x8_t top = vdupq_n_u16(bound);
      return LaneBits(vcltq_u16(first, top), vcltq_u16(second, top));
    };
    ascii = below(0x80);
    belowThreeBytes = below(0x800);
    uint16x8_t top6 = vdupq_n_u16(0xFC00);
    uint16x8_t high = vdupq_n_u16(0xD800);
    highSurrogates =
        LaneBits(vceqq_u16(vandq_u16(first, top6), high), vceqq_u16(vandq_u16(second, top6), high));
  }

  static void NarrowAscii(const char16_t* at, uint8_t* out) {
    vst1q_u8(out, vcombine_u8(vmovn_u16(LoadUnits(at)), vmovn_u16(LoadUnits(at + 8))));
  }

  static int32_t EncodeShort(const char16_t* at, uint32_t twoBytes, uint8_t* out) {
    uint16_t forms[16];
    vst1q_u16(forms, ShortFormsOf(LoadUnits(at)));
    vst1q_u16(forms + 8, ShortFormsOf(LoadUnits(at + 8)));
    return StoreShortForms(forms, twoBytes, out);
  }

  static int32_t EncodeEight(const char16_t* at, int32_t count, uint8_t* out) {
    uint16x8_t units = LoadUnits(at);
    uint32_t forms[8];
    vst1q_u32(forms, FormsOf(vmovl_u16(vget_low_u16(units))));
    vst1q_u32(forms + 4, FormsOf(vmovl_u16(vget_high_u16(units))));
    return StoreForms(forms, at, count, out);
  }
};

}  // namespace

void DecodeStepsNeon(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o) {
  DecodeWindows<Neon>(in, limit, out, i, o);
}

void EncodeStepsNeon(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o) {
  EncodeBlocks<Neon>(in, limit, out, i, o);
}
