// Re-derives the fixed TwoFish tables from their construction in the cipher's paper: q0 and q1
// from the 4-bit permutations t0..t3, and each MDS column product by multiplication in GF(2^8).
#include "crypto/twofish_tables.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Nibbles = std::array<uint8_t, 16>;

// t0..t3 of q0 and of q1, as the paper prints them.
constexpr std::array<Nibbles, 4> kQ0Permutations = {{
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
}};
constexpr std::array<Nibbles, 4> kQ1Permutations = {{
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
}};

unsigned RotateNibbleRight(unsigned x) {
  return ((x >> 1) | (x << 3)) & 15U;
}

// The paper's q construction: two rounds of a 4-bit Feistel-like mix through t0..t3.
uint8_t Q(const std::array<Nibbles, 4>& t, unsigned x) {
  unsigned a = x >> 4, b = x & 15U;
  for (size_t layer = 0; layer < 2; ++layer) {
    unsigned mixedA = a ^ b;
    unsigned mixedB = (a ^ RotateNibbleRight(b) ^ (8U * a)) & 15U;
    a = t[2 * layer][mixedA];
    b = t[2 * layer + 1][mixedB];
  }
  return static_cast<uint8_t>(16U * b + a);
}

uint8_t MultiplyMod169(unsigned a, unsigned b) {
  unsigned product = 0;
  for (; b != 0; b >>= 1) {
    if ((b & 1U) != 0) product ^= a;
    a <<= 1;
    if ((a & 0x100U) != 0) a ^= 0x169U;
  }
  return static_cast<uint8_t>(product);
}

constexpr uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};

TEST(TwoFishTables, QPermutationsFollowFromTheFourBitPermutations) {
  for (unsigned x = 0; x < 256; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(kTwoFishQ0[x], Q(kQ0Permutations, x));
    EXPECT_EQ(kTwoFishQ1[x], Q(kQ1Permutations, x));
  }
  // The paper's own first entries, a check on the construction above.
  EXPECT_EQ(kTwoFishQ0[0], 0xA9);
  EXPECT_EQ(kTwoFishQ1[0], 0x75);
}

TEST(TwoFishTables, MdsColumnsMultiplyTheLastQLayer) {
  for (int column = 0; column < 4; ++column) {
    const auto& t = (column % 2 == 0) ? kQ1Permutations : kQ0Permutations;
    for (unsigned v = 0; v < 256; ++v) {
      uint8_t y = Q(t, v);
      uint32_t expected = 0;
      for (int row = 0; row < 4; ++row) {
        expected |= static_cast<uint32_t>(MultiplyMod169(kMds[row][column], y)) << (8 * row);
      }
      ASSERT_EQ(kTwoFishMdsQ[column][v], expected) << "column " << column << " entry " << v;
    }
  }
}

}  // namespace
