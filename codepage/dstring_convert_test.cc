// Tests of re-encoding a DString between code pages and of UTF-8 detection.
#include <gtest/gtest.h>

#include <string>

#include "platform/device/control.h"
#include "strings/dstring.h"
#include "testing/test_support.h"

namespace {

DString Tagged(const char* text, int32_t codePage) {
  DString string(text);
  string.SetCodePage(codePage);
  return string;
}

class DStringConvert : public DeviceTest {};

TEST_F(DStringConvert, ReencodesBetweenUtf8AndACodePage) {
  DString text = Tagged("caf\xC3\xA9", 65001);
  text.ConvertTo(1252);
  EXPECT_STREQ(text.Text(), "caf\xE9");
  EXPECT_EQ(text.CodePage(), 1252);
  text.ConvertTo(65001);
  EXPECT_STREQ(text.Text(), "caf\xC3\xA9");
  EXPECT_EQ(text.CodePage(), 65001);
  // 1251 has no accented e, so it turns into a question mark and the letter cannot be recovered by
  // converting back.
  text.ConvertTo(1251);
  EXPECT_STREQ(text.Text(), "caf?");
  DString cyrillic = Tagged("\xC6\xE8\xE2", 1251);
  // A negative target stands for the default code page, here UTF-8, so each one-byte Cyrillic
  // letter becomes two bytes.
  cyrillic.ConvertTo(-1);
  EXPECT_STREQ(cyrillic.Text(), "\xD0\x96\xD0\xB8\xD0\xB2");
}

TEST_F(DStringConvert, TheDefaultAndTheSameCodePageChangeNothing) {
  sim::ClearJournal();
  for (int32_t to : {65001, -1, 2}) {
    DString text = Tagged("caf\xC3\xA9", 65001);
    text.ConvertTo(to);
    EXPECT_STREQ(text.Text(), "caf\xC3\xA9");
    EXPECT_EQ(text.CodePage(), 65001);
  }
  // The empty journal shows that ConvertTo returned before it called any converter, not merely
  // that the text came back the same.
  EXPECT_TRUE(sim::Journal().empty());
}

TEST_F(DStringConvert, ZeroAndOneConvertInto1252AndSaySo) {
  for (int32_t to : {0, 1}) {
    SCOPED_TRACE(to);
    DString text = Tagged("caf\xC3\xA9", 65001);
    text.ConvertTo(to);
    EXPECT_STREQ(text.Text(), "caf\xE9");
    // The tag stored is the code page really converted into, so 0 and 1 do not appear in it.
    EXPECT_EQ(text.CodePage(), 1252);
  }
}

TEST_F(DStringConvert, NothingIsLostAfterAMalformedByte) {
  DString text = Tagged(
      "10\xB0"
      "C",
      65001);
  // A lone 0xB0 is malformed in UTF-8 and costs one question mark; the C behind it must survive.
  // Under 1252 the same byte is the degree sign and converts normally.
  text.ConvertTo(1252);
  EXPECT_STREQ(text.Text(), "10?C");
  DString latin = Tagged(
      "10\xB0"
      "C",
      1252);
  latin.ConvertTo(65001);
  EXPECT_STREQ(latin.Text(),
               "10\xC2\xB0"
               "C");
}

TEST_F(DStringConvert, GrowsForTextThatGetsLonger) {
  std::string bytes(300, '\xE9');
  DString text = Tagged(bytes.c_str(), 1252);
  text.ConvertTo(65001);
  // Each byte becomes two, so the buffer must be sized from the converted length and not from the
  // old one.
  ASSERT_EQ(text.Length(), 600);
  EXPECT_EQ(std::string(text.Text(), 2), "\xC3\xA9");
}

TEST_F(DStringConvert, AFailedConversionKeepsTheText) {
  DString text = Tagged("\xC6", 1251);
  sim::FailCall("MultiByteToWideChar");
  text.ConvertTo(65001);
  // With no UTF-16 units to write, ConvertTo returns before it touches the buffer or the tag, so
  // bytes and code page still agree.
  EXPECT_STREQ(text.Text(), "\xC6");
  EXPECT_EQ(text.CodePage(), 1251);
}

TEST_F(DStringConvert, ConvertCodePageDeclaresThenConverts) {
  DString empty;
  // There is nothing to convert in an empty string, yet the new code page must still be recorded.
  empty.ConvertCodePage(1252, 65001);
  EXPECT_TRUE(empty.HasStorage());
  EXPECT_STREQ(empty.Text(), "");
  EXPECT_EQ(empty.CodePage(), 65001);
  DString text("caf\xE9");
  text.ConvertCodePage(1252, -1);
  EXPECT_STREQ(text.Text(), "caf\xC3\xA9");
  DString same("caf\xE9");
  same.ConvertCodePage(1250, 1250);
  EXPECT_STREQ(same.Text(), "caf\xE9");
  EXPECT_EQ(same.CodePage(), 1250);
}

TEST_F(DStringConvert, DetectUtf8FindsTheFirstCompleteSequence) {
  struct Case {
    const char* text;
    bool utf8;
  };
  // Only the shape counts: a lead byte followed by enough continuation bytes, so 0xF8 passes as a
  // lead with three and the pair C0 AF is accepted. In E9 C3 A9 the first byte lacks its two
  // continuations, and the scan moves on to find C3 A9. A sequence cut off by the end of the text
  // does not count.
  const Case cases[] = {
      {"c\xC3\xA9", true},
      {"c\xE9 ", false},
      {"abc\xC3", false},
      {"\xE2\x82\xAC", true},
      {"\xE2\x82", false},
      {"\xF0\x9F\x98\x80", true},
      {"\xF8\x80\x80\x80", true},
      {"\xC0\xAF", true},
      {"\x80\xBF"
       "abc",
       false},
      {"\xE9\xC3\xA9", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString text = Tagged(c.text, 1252);
    EXPECT_EQ(text.DetectUtf8(), c.utf8);
    // Starting from 1252 makes both outcomes visible: a hit changes the tag, a miss leaves it.
    EXPECT_EQ(text.CodePage(), c.utf8 ? 65001 : 1252);
  }
}

}  // namespace
