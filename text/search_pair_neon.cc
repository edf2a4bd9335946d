// The search's NEON kernel, for 32- and 64-bit ARM: 16 windows a block, as on x86-64, with the
// window bits taken four a window by a narrowing shift, as NEON has no byte mask move.
#include <arm_neon.h>

#include "text/search_kernels.h"
#include "text/search_pair_blocks.h"

int64_t FindBytePairNeon(const unsigned char* text, int64_t from, int64_t lastStart,
                         const BytePair& pair) {
  const uint8x16_t first = vdupq_n_u8(pair.first);
  const uint8x16_t second = vdupq_n_u8(pair.second);
  const unsigned char* atFirst = text + pair.firstAt;
  const unsigned char* atSecond = text + pair.secondAt;
  auto blockMask = [&](int64_t s) -> uint64_t {
    const uint8x16_t both =
        vandq_u8(vceqq_u8(vld1q_u8(atFirst + s), first), vceqq_u8(vld1q_u8(atSecond + s), second));
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(both), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
  };
  return FindBytePairInBlocks<4>(text, from, lastStart, pair, blockMask);
}
