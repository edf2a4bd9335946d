// Tests of the SD card export: the CID text with its CRC7, and no card.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "platform/host/host_facts.h"
#include "testing/hal_test.h"

namespace {

class SdCard : public HalTest {
 protected:
  // Inserts a card with the CID given as 32 hexadecimal digits, most significant byte first.
  void Insert(const std::string& hex) {
    auto bytes = ce::ParseHexBytes(hex);
    ASSERT_TRUE(bytes && bytes->size() == 16) << hex;
    sim::SdCid cid{};
    std::copy(bytes->begin(), bytes->end(), cid.begin());
    sim::Update([&](sim::DeviceState& s) { s.sdCid = cid; });
  }
  std::string Read(HAL_BOOL expected = 1) {
    char text[64];
    std::memset(text, 'Q', sizeof text);
    EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(text), expected);
    return text;
  }
};

TEST_F(SdCard, PublishedCidsComeOutWithTheirCrc7) {
  std::ifstream vectors(TestDataPath("vectors/sd_cid.txt"));
  ASSERT_TRUE(vectors.good());
  std::string line;
  int checked = 0;
  while (std::getline(vectors, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string cid, crc, verdict;
    fields >> cid >> crc >> verdict;
    if (cid.size() != 32) continue;  // the published value that lost a digit
    SCOPED_TRACE(cid);
    int crc7 = std::stoi(crc, nullptr, 16);
    char lastByte[3];
    std::snprintf(lastByte, sizeof lastByte, "%02X", (crc7 << 1) | 1);
    std::string expected = cid.substr(0, 30) + lastByte;
    // As a card delivers it, and with the CRC byte stripped as some hosts do.
    Insert(cid);
    if (verdict == "VALID") {
      EXPECT_EQ(Read(), cid);
    }
    Insert(cid.substr(0, 30) + "00");
    EXPECT_EQ(Read(), expected);
    ++checked;
  }
  EXPECT_EQ(checked, 12);
}

TEST_F(SdCard, CrcAndEndBitAreMergedIntoWhatTheLastByteHolds) {
  Insert("00000000000000000000000000000000");
  EXPECT_EQ(Read(), "00000000000000000000000000000001");
  Insert("000000000000000000000000000000FE");
  EXPECT_EQ(Read(), "000000000000000000000000000000FF");
}

TEST_F(SdCard, WithoutACardTheTextIsEmpty) {
  sim::Update([](sim::DeviceState& s) { s.sdCid.reset(); });
  EXPECT_EQ(Read(0), "");
  sim::Reset();
  sim::FailCall("GetSDCID");
  EXPECT_EQ(Read(0), "");
}

TEST_F(SdCard, ANullBufferIsFalse) {
  EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(nullptr), 0);
}

}  // namespace
