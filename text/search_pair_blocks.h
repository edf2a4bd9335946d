// The walk the search's vector kernels share: windows 16 at a time, two blocks a step while they
// last, and a last block that overlaps the one before it, so that only a stretch shorter than one
// block is taken window by window. Each back-end supplies the mask of one block.
#pragma once

#include <cstdint>

#include "text/search_kernels.h"

inline constexpr int64_t kPairBlock = 16;

// `blockMask(s)` gives, for the 16 windows from s, kBitsPerWindow set bits for each window that
// passes and none for one that does not, the first window lowest.
template <int kBitsPerWindow, class BlockMask>
int64_t FindBytePairInBlocks(const unsigned char* text, int64_t from, int64_t lastStart,
                             const BytePair& pair, BlockMask blockMask) {
  auto firstOf = [](int64_t s, uint64_t mask) {
    return s + __builtin_ctzll(mask) / kBitsPerWindow;
  };
  if (lastStart - from + 1 < kPairBlock) {
    for (int64_t s = from; s <= lastStart; ++s) {
      if (text[s + pair.firstAt] == pair.first && text[s + pair.secondAt] == pair.second) return s;
    }
    return -1;
  }
  int64_t s = from;
  for (; s + 2 * kPairBlock - 1 <= lastStart; s += 2 * kPairBlock) {
    const uint64_t low = blockMask(s);
    const uint64_t high = blockMask(s + kPairBlock);
    if ((low | high) != 0) return low != 0 ? firstOf(s, low) : firstOf(s + kPairBlock, high);
  }
  if (s + kPairBlock - 1 <= lastStart) {
    if (const uint64_t mask = blockMask(s); mask != 0) return firstOf(s, mask);
    s += kPairBlock;
  }
  if (s <= lastStart) {
    // The windows before s that this block covers again are known to fail.
    const int64_t last = lastStart - kPairBlock + 1;
    if (const uint64_t mask = blockMask(last); mask != 0) return firstOf(last, mask);
  }
  return -1;
}
