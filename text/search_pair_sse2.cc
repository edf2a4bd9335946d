// The search's SSE2 kernel, for every x86-64 processor: 16 windows a block, each of the pair's
// bytes compared with the 16 text bytes at its offset, the two results combined into one bit a
// window.
#include <emmintrin.h>

#include "text/search_kernels.h"
#include "text/search_pair_blocks.h"

int64_t FindBytePairSse2(const unsigned char* text, int64_t from, int64_t lastStart,
                         const BytePair& pair) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(pair.first));
  const __m128i second = _mm_set1_epi8(static_cast<char>(pair.second));
  const unsigned char* atFirst = text + pair.firstAt;
  const unsigned char* atSecond = text + pair.secondAt;
  auto blockMask = [&](int64_t s) -> uint64_t {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atFirst + s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atSecond + s));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second));
    return static_cast<uint32_t>(_mm_movemask_epi8(both));
  };
  return FindBytePairInBlocks<1>(text, from, lastStart, pair, blockMask);
}
