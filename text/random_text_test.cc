// Tests of random text: one draw per byte from a seeded or the system source.
#include "text/random_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

class RandomText : public DeviceTest {};

TEST_F(RandomText, EachByteIsTheNextDrawInOrder) {
  std::mt19937 seeded(99);
  sim::SetRandomSource([&] { return static_cast<uint32_t>(seeded()); });
  DString bytes;
  RandomBytes(bytes, 64);
  DString hex;
  RandomHex(hex, 64);

  std::mt19937 replay(99);
  std::string expectedBytes, expectedHex;
  for (int i = 0; i < 64; ++i) expectedBytes += static_cast<char>(replay() & 0xFF);
  for (int i = 0; i < 64; ++i) expectedHex += "0123456789ABCDEF"[replay() & 15];
  EXPECT_EQ(std::string(bytes.Text(), 64), expectedBytes);
  EXPECT_EQ(bytes.Text()[64], '\0');
  EXPECT_EQ(std::string(hex.Text()), expectedHex);
}

TEST_F(RandomText, ZeroDrawsShortenTheTextAndNegativeCountsGiveEmpty) {
  uint32_t next = 0;
  sim::SetRandomSource([&] { return next++ * 0x80u; });  // draws 0x00, 0x80, 0x100 (low byte 0) ...
  DString s("previous text");
  RandomBytes(s, 4);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(std::string(s.Text(), 4), std::string("\0\x80\0\x80", 4));
  RandomHex(s, -5);
  EXPECT_STREQ(s.Text(), "");
  RandomBytes(s, -1);
  EXPECT_STREQ(s.Text(), "");
}

TEST_F(RandomText, SystemSourceGivesHexDigitsAndDifferentTexts) {
  DString a, b;
  RandomHex(a, 32);
  RandomHex(b, 32);
  EXPECT_EQ(a.Length(), 32);
  EXPECT_EQ(std::strspn(a.Text(), "0123456789ABCDEF"), 32u);
  EXPECT_STRNE(a.Text(), b.Text());  // one call after another, within the same millisecond
}

}  // namespace
