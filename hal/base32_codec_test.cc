// The base-32 group codec: its alphabet and reading rules over every byte value, every group value
// both ways, the padding and dropping rules, and byte round trips over seeded inputs.
#include "hal/base32_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& hex) {
  DString code;
  EncodeGroups(DString(hex.c_str()), code);
  return code.Text();
}

std::vector<uint8_t> Bytes(const char* code) {
  DString out;
  int32_t count = CodeToBytes(code, out);
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(out.Text()[i]));
  return bytes;
}

TEST(Base32Codec, AlphabetAndReadingOfEveryCharacter) {
  const std::string alphabet = "WX23456789ABCDEFGHIJKYMNZPQRSTUV";
  for (int32_t value = 0; value < 32; ++value)
    EXPECT_EQ(Base32Digit(value), alphabet[static_cast<size_t>(value)]);
  // Independently: each alphabet character in either case, and the plain forms 0, 1, L, O.
  std::vector<int32_t> expected(256, -1);
  for (size_t value = 0; value < alphabet.size(); ++value) {
    expected[static_cast<uint8_t>(alphabet[value])] = static_cast<int32_t>(value);
    expected[static_cast<uint8_t>(std::tolower(alphabet[value]))] = static_cast<int32_t>(value);
  }
  for (auto [plain, value] : {std::pair{'0', 0}, {'1', 1}, {'L', 21}, {'O', 24}}) {
    expected[static_cast<uint8_t>(plain)] = value;
    expected[static_cast<uint8_t>(std::tolower(plain))] = value;
  }
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(Base32Value(static_cast<char>(c)), expected[static_cast<size_t>(c)]) << "char " << c;
  }
}

TEST(Base32Codec, EveryGroupValueRoundTrips) {
  char hex[6];
  for (uint32_t value = 0; value < (1u << 20); ++value) {
    std::snprintf(hex, sizeof hex, "%05X", value);
    std::string code = Encode(hex);
    ASSERT_EQ(code.size(), 4u);
    ASSERT_EQ(GroupValue(code.c_str()), static_cast<int32_t>(value));
    DString back;
    ASSERT_TRUE(GroupToHex(code.c_str(), back));
    ASSERT_STREQ(back.Text(), hex);
  }
}

// Expected codes computed by hand from the alphabet (and checked with a throwaway script).
TEST(Base32Codec, EncodingPadsToWholeGroups) {
  struct Case {
    const char* hex;
    const char* code;
  };
  const Case cases[] = {
      {"00000", "WWWW"},          {"FFFFF", "VVVV"},
      {"ABCD", "YF6GWWWW"},  // ABCD000000: padded twice to two groups
      {"0102", "W4XWWWWW"},  // 0102000000
      {"123456789A", "28Q5CU4Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.hex), c.code) << c.hex;
  EXPECT_EQ(Encode(std::string(64, 'F')).size(), 56u);

  DString code("kept");
  EncodeGroups(DString(""), code);
  EXPECT_STREQ(code.Text(), "kept");
}

TEST(Base32Codec, DecodingRules) {
  struct Case {
    const char* code;
    const char* hex;  // null: the code is refused
  };
  const Case cases[] = {
      {"WWWW", "00000"},    {"VVVV", "FFFFF"}, {"yf6gwwww", "ABCD000000"}, {"0101", "00401"},
      {"WXWX", "00401"},    {"LOlo", "AE2B8"}, {"YZYZ", "AE2B8"},          {"", nullptr},
      {"WWWWWWW", nullptr}, {"WW*W", nullptr}, {"WWW", nullptr},           {"WWWW WWW", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DString hex("stale");
    EXPECT_EQ(DecodeGroups(DString(c.code), hex), c.hex != nullptr);
    EXPECT_STREQ(hex.Text(), c.hex == nullptr ? "" : c.hex);
  }
  EXPECT_EQ(GroupValue("WWWWW"), 0);
  EXPECT_EQ(GroupValue("W*"), -1);
  EXPECT_EQ(GroupValue("XW"), 32);
  DString hex;
  EXPECT_FALSE(GroupToHex("XW", hex));
}

TEST(Base32Codec, CodeToBytesDropsPaddingAndTrailingZeros) {
  DString code;
  const uint8_t pair[] = {0x01, 0x02};
  ASSERT_TRUE(BytesToCode(pair, code, 2));
  EXPECT_EQ(Bytes(code.Text()), (std::vector<uint8_t>{0x01, 0x02}));
  const uint8_t withZeros[] = {0x7F, 0x00, 0x00};
  ASSERT_TRUE(BytesToCode(withZeros, code, 3));
  EXPECT_EQ(Bytes(code.Text()), (std::vector<uint8_t>{0x7F}));
  // Odd decoded lengths: a leading 0 digit goes, otherwise the last digit is a byte of its own.
  EXPECT_EQ(Bytes("XAUD"), (std::vector<uint8_t>{0xAB, 0xCD}));        // 0ABCD
  EXPECT_EQ(Bytes("28Q5"), (std::vector<uint8_t>{0x12, 0x34, 0x05}));  // 12345
  EXPECT_TRUE(Bytes("WW*W").empty());
  EXPECT_TRUE(Bytes(nullptr).empty());
  ASSERT_TRUE(BytesToCode("AB", code, -1));
  EXPECT_EQ(Bytes(code.Text()), (std::vector<uint8_t>{'A', 'B'}));
}

TEST(Base32Codec, BytesRoundTripOverSeededInputs) {
  std::mt19937 random(32);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(1 + random() % 60);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    DString code;
    ASSERT_TRUE(BytesToCode(bytes.data(), code, static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(code.Length() % 8, 0);
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    ASSERT_EQ(Bytes(code.Text()), bytes) << code.Text();
  }
}

}  // namespace
