// Tests of DString storage: blocks, growth, the byte counter and the reports of misuse.
#include "strings/dstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The getters have to answer without a block, using the defaults: code page 65001 and one decimal.
TEST(DStringStorage, ANewStringHasNoBlockAndReadsAsEmptyUtf8) {
  DString s;
  EXPECT_FALSE(s.HasStorage());
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.Text(), "");
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.CodePage(), 65001);
  EXPECT_EQ(s.Decimals(), 1);
  EXPECT_EQ(s.Capacity(), 0u);
}

// The first block's size depends on the call that makes it: 15 for an append, even of empty text,
// and 16 for At(0). Reserve with false takes the size as given, so 0 stays 0 and the text must
// still read as empty.
TEST(DStringStorage, FirstBlocksHaveTheWrittenCapacities) {
  DString appended;
  appended.AppendText("");
  EXPECT_EQ(appended.Capacity(), 15u);
  EXPECT_TRUE(appended.IsEmpty());

  DString indexed;
  EXPECT_EQ(*indexed.At(0), '\0');
  EXPECT_EQ(indexed.Capacity(), 16u);

  DString exact;
  exact.Reserve(0, false);
  EXPECT_EQ(exact.Capacity(), 0u);
  EXPECT_STREQ(exact.Text(), "");
}

TEST(DStringStorage, AppendingOneCharacterAtATimeGrowsByAboutHalf) {
  DString s;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 200; ++i) {
    s.AppendChar('x');
    // Records a capacity only when it changes, so the list has one entry per growth. The last must
    // be 291, since 186 can't hold 200 characters.
    if (capacities.empty() || capacities.back() != s.Capacity()) capacities.push_back(s.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{17, 38, 69, 116, 186, 291}));
  EXPECT_EQ(s.Length(), 200);
  EXPECT_EQ(std::string(s.Text()), std::string(200, 'x'));
}

// Growing has to carry over the tag and the decimals with the text, unlike copying a string, which
// resets the decimals to 1.
TEST(DStringStorage, GrowthKeepsTextTagAndDecimals) {
  DString s("abc");
  s.SetCodePage(1252);
  s.SetDecimals(-3);
  s.Reserve(1000, false);
  EXPECT_STREQ(s.Text(), "abc");
  EXPECT_EQ(s.CodePage(), 1252);
  EXPECT_EQ(s.Decimals(), -3);
  EXPECT_EQ(s.Capacity(), 1000u);
}

TEST(DStringStorage, TheByteCounterFollowsEveryBlock) {
  // The counter is shared by all strings, so the test compares differences from this starting
  // value rather than absolute numbers.
  int32_t before = DStringBytesInUse();
  {
    DString a("hello");
    EXPECT_EQ(DStringBytesInUse(), before + static_cast<int32_t>(a.Capacity()));
    // The test doesn't assume which size Reserve picks here. Comparing with Capacity() also shows
    // that the old block's bytes were taken off the counter.
    a.Reserve(500, true);
    EXPECT_EQ(DStringBytesInUse(), before + static_cast<int32_t>(a.Capacity()));
    DString b(a);
    EXPECT_EQ(DStringBytesInUse(),
              before + static_cast<int32_t>(a.Capacity()) + static_cast<int32_t>(b.Capacity()));
  }
  EXPECT_EQ(DStringBytesInUse(), before);
}

TEST(DStringStorage, NegativeIndexThrowsTheStringReport) {
  DString s("abc");
  try {
    s.At(-1);
    FAIL() << "no exception";
  } catch (const char* report) {
    // A handler for const char* also catches a thrown char*, so this one checks the text only. The
    // exact type is checked below: a char* handler would not catch a const char*.
    EXPECT_STREQ(report, "Error DString n<0");
  }
  EXPECT_THROW(s.At(-1), char*);
  EXPECT_THROW(s.At(-1), void*);
}

TEST(DStringStorage, WritingPastTheNulThroughAtLeavesTheLength) {
  // Length stops at the first NUL, at index 2, so a byte written at index 5 isn't counted even
  // though it is stored.
  DString s("ab");
  *s.At(5) = 'z';
  EXPECT_EQ(s.Length(), 2);
  EXPECT_EQ(s.Text()[5], 'z');
  EXPECT_EQ(s.Text()[3], '\0');  // grown areas are zeroed
}

TEST(DStringStorage, ExhaustedHeapEndsInTheAllocationReport) {
  DString s("abc");
  try {
    s.Reserve(INT32_MAX, true);
    FAIL() << "no report";
  } catch (char* report) {
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the report open.
    EXPECT_EQ(std::string(report).rfind("QKDerr:15--1,", 0), 0u) << report;
  }
  // The failed growth must leave the old block and its text as they were.
  EXPECT_STREQ(s.Text(), "abc");
}

TEST(DStringTags, CodePageAndDecimalsFollowTheirRules) {
  struct Case {
    int32_t set;
    int32_t read;
  } cases[] = {{1252, 1252}, {2, 65001}, {-5, 65001}, {0, 65001}, {65001, 65001}, {437, 437}};
  // Of these values, 2, -5 and 0 read back as 65001 and the others as set. Setting makes a block
  // even when the value reads back as the default.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    DString s;
    s.SetCodePage(c.set);
    EXPECT_TRUE(s.HasStorage());
    EXPECT_EQ(s.CodePage(), c.read);
  }
  DString d;
  d.SetDecimals(4);
  EXPECT_EQ(d.Decimals(), 4);
}

TEST(DStringAssign, TextAndStringAssignment) {
  DString s("first");
  s.SetCodePage(1252);
  s.AssignText("second");
  EXPECT_STREQ(s.Text(), "second");
  EXPECT_EQ(s.CodePage(), 1252);  // assigning text keeps the tag
  // Null counts as empty text, and the block is kept rather than released.
  s.AssignText(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.HasStorage());

  DString tagged("greek");
  tagged.SetCodePage(1253);
  DString t;
  t.Assign(tagged);
  EXPECT_STREQ(t.Text(), "greek");
  EXPECT_EQ(t.CodePage(), 1253);

  DString empty;
  // A source without a block still resets the tag: 1253 must not linger on the emptied string.
  t.Assign(empty);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.CodePage(), 65001);
}

TEST(DStringAssign, CopiesTakeTheTagButNotTheDecimals) {
  DString s("x");
  s.SetCodePage(1252);
  s.SetDecimals(5);
  DString copy(s);
  EXPECT_STREQ(copy.Text(), "x");
  EXPECT_EQ(copy.CodePage(), 1252);
  EXPECT_EQ(copy.Decimals(), 1);
  // Braces are needed, as parentheses would declare a function here.
  DString none{DString()};
  EXPECT_FALSE(none.HasStorage());
  DString fromEmptyText("");
  EXPECT_FALSE(fromEmptyText.HasStorage());
}

TEST(DStringAppend, AppendingTakesTheOthersTagOnlyWhenEmpty) {
  DString western("caf\xE9");
  western.SetCodePage(1252);
  DString empty;
  empty.Append(western);
  EXPECT_EQ(empty.CodePage(), 1252);
  DString full("x");
  // The byte \xE9 is appended unchanged although the tags differ; no conversion takes place, and
  // the non-empty string keeps its own tag.
  full.Append(western);
  EXPECT_EQ(full.CodePage(), 65001);
  EXPECT_STREQ(full.Text(), "xcaf\xE9");
}

TEST(DStringAppend, CharactersIntegersAndTexts) {
  DString s;
  s.AppendChar('a');
  s.AppendChar('\0');
  // Written as a subtraction because 2147483648 doesn't fit an int. This value has no positive
  // counterpart, so the digits can't come from simply negating it.
  s.AppendInt(-2147483647 - 1);
  s.AppendText("|");
  s.AppendInt(0);
  s.AppendText(nullptr);
  EXPECT_STREQ(s.Text(), "a-2147483648|0");
}

TEST(DStringAppend, ArgumentsInsideTheStringItselfAreReadBeforeItGrows) {
  DString s("0123456789");
  // Each round doubles the text, 10 * 2^6 = 640, while the argument points into the very block
  // that growth may replace.
  for (int i = 0; i < 6; ++i) s.AppendText(s.Text());
  EXPECT_EQ(s.Length(), 640);
  DString t("abc");
  t.Append(t);
  EXPECT_STREQ(t.Text(), "abcabc");
  // Source and target overlap, shifted by one byte.
  t.AssignText(t.Text() + 1);
  EXPECT_STREQ(t.Text(), "bcabc");
}

TEST(DStringPrintf, FormatsOutputOfAnyLength) {
  DString s("old");
  EXPECT_EQ(s.Printf("%s-%d", "v", 7), 3);
  EXPECT_STREQ(s.Text(), "v-7");
  std::string longText(5000, 'q');
  EXPECT_EQ(s.Printf("[%s]", longText.c_str()), 5002);
  EXPECT_EQ(std::string(s.Text()), "[" + longText + "]");
}

// Sub takes an exclusive end, so 8 to 20 gives 12 characters, and a negative start gives nothing.
// Mid takes a count and moves a negative start to 0 without shortening the count: Mid(-3, 2) is
// "01". The text has 32 characters, so 32 is its NUL and 33 lies beyond it.
TEST(DStringSubstrings, SubAndMidCutToTheText) {
  DString digits("0123456789abcdefghijklmnopqrstuv");
  struct Case {
    int32_t start, end;
    const char* expected;
  } cases[] = {{8, 20, "89abcdefghij"},
               {0, 0, ""},
               {-1, 4, ""},
               {30, 99, "uv"},
               {32, 40, ""},
               {33, 40, ""},
               {5, 4, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    EXPECT_STREQ(digits.Sub(c.start, c.end).Text(), c.expected);
  }
  EXPECT_STREQ(DString("01234567").Sub(8, 20).Text(), "");
  EXPECT_STREQ(DString().Sub(0, 1).Text(), "");

  EXPECT_STREQ(digits.Mid(30, 10).Text(), "uv");
  EXPECT_STREQ(digits.Mid(-3, 2).Text(), "01");
  EXPECT_STREQ(digits.Mid(4, -1).Text(), "");
  DString western("abc");
  western.SetCodePage(1252);
  EXPECT_EQ(western.Sub(1, 2).CodePage(), 1252);
}

TEST(DStringHex, ToHexWritesEveryByteValue) {
  DString s;
  for (int i = 0; i < 256; ++i) *s.At(i) = static_cast<char>(i);
  // The first byte is a NUL, so the length would read as 0; the byte count has to be passed in.
  s.ToHex(256);
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", i);
    expected += pair;
  }
  EXPECT_EQ(std::string(s.Text()), expected);

  int32_t count = 0;
  ASSERT_TRUE(s.FromHex(count));
  EXPECT_EQ(count, 256);
  for (int i = 1; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(s.Text()[i]), i);
}

TEST(DStringHex, FromHexRefusesOddLengthsAndDoesNotValidate) {
  DString odd("ABC");
  int32_t count = -1;
  // A refusal must leave both the text and the caller's count untouched.
  EXPECT_FALSE(odd.FromHex(count));
  EXPECT_STREQ(odd.Text(), "ABC");
  EXPECT_EQ(count, -1);

  DString lower("4a6b");
  ASSERT_TRUE(lower.FromHex(count));
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(lower.Text(), "Jk");
}

// Letters count as their upper-case code minus 55: "G" is 71 - 55 = 16, and "Z1" is 35 * 16 + 1 =
// 0x231. A lower-case "0x" is skipped only if digits follow; alone, its x counts as 88 - 55 = 33.
// A capital X is never a prefix, so "0X1F" is 0x211F. Beyond eight digits the high ones fall out:
// "123456789" leaves 0x23456789.
TEST(DStringHex, HexValueReadsDigitsAndAnyCharacterAsCodeMinus55) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"1F", 0x1F},     {"0x1F", 0x1F}, {"0x", 33}, {"0X1F", 0x211F}, {"ff", 0xFF},
      {"FFFFFFFF", -1}, {"", 0},        {"G", 16},  {"Z1", 0x231},    {"123456789", 0x23456789},
      {"0xABC", 0xABC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DString(c.text).HexValue(), c.value);
  }
}

}  // namespace
