// Tests of the receivers' checksums: the Fletcher sums of binary frames and the NMEA XOR.
#include "hal/sentence_checksums.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sums {
  int a;
  int b;
};

// FletcherSums adds to what it is given, so both sums start at 0 here. An empty frame's data
// pointer may be null, but the loop never reads it.
Sums SumsOf(const std::vector<uint8_t>& frame) {
  uint8_t a = 0, b = 0;
  FletcherSums(frame.data(), static_cast<int32_t>(frame.size()), a, b);
  return {a, b};
}

TEST(FletcherSums, LeavesOutTheTwoBytesAtEachEnd) {
  // With two bytes of 200, sumA goes 200, then 400 - 256 = 144, and sumB goes 200, then 344 - 256
  // = 88.
  struct Case {
    std::vector<uint8_t> frame;
    int a;
    int b;
  } const kCases[] = {
      {{}, 0, 0},
      {{9, 9, 9, 9}, 0, 0},
      {{1, 1, 200, 1, 1}, 200, 200},
      {{1, 1, 200, 200, 1, 1}, 144, 88},
      // UBX ACK-ACK for CFG-PRT: B5 62 05 01 02 00 06 00, checksum 0E 37.
      {{0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x00, 0x0E, 0x37}, 0x0E, 0x37},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame.size());
    Sums sums = SumsOf(c.frame);
    EXPECT_EQ(sums.a, c.a);
    EXPECT_EQ(sums.b, c.b);
  }
}

TEST(FletcherSums, NegativeLengthsAddNothingAndSumsCarryOver) {
  const uint8_t frame[] = {0, 0, 7, 0, 0};
  uint8_t a = 0, b = 0;
  FletcherSums(frame, -1, a, b);
  FletcherSums(frame, INT32_MIN, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  FletcherSums(frame, 5, a, b);
  // The second pass starts from 7 and 7, so sumA becomes 14 and sumB 7 + 14 = 21.
  FletcherSums(frame, 5, a, b);
  EXPECT_EQ(a, 14);
  EXPECT_EQ(b, 21);
}

TEST(XorChecksum, CombinesTheCharactersAfterTheFirstAsSignedBytes) {
  // Sign extension survives the exclusive or: 0xC1 is read as -63. Pure ASCII text never sets the
  // top bit, so its result is the usual positive checksum.
  struct Case {
    const char* sentence;
    int32_t checksum;
  } const kCases[] = {
      {"", 0},
      {"$", 0},
      {"$AB", 3},
      {"$\xC1", -63},       // top bit set: negative, not 193
      {"$A\x80\x01", -64},  // 0x41 ^ 0x80 ^ 0x01 = 0xC0
      {"$GPGLL,4916.45,N,12311.12,W,225444,A", 0x31},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(XorChecksum(c.sentence), c.checksum);
  }
}

}  // namespace
