// Tests of DString numbers: integers against std::to_chars, doubles, parsing against the C library.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "strings/dstring.h"

namespace {

// to_chars writes no terminator, so the string is built from the two pointers. INT64_MIN needs 20
// characters, which fit in 24.
std::string ToChars(int64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

TEST(DStringNumbers, IntegersOfEveryWidthMatchToChars) {
  std::mt19937_64 random(7);
  std::vector<int64_t> values = {0,
                                 1,
                                 -1,
                                 9,
                                 10,
                                 -10,
                                 INT32_MAX,
                                 INT32_MIN,
                                 std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min()};
  // Shifting by 0 to 63 bits spreads the samples over short and long numbers; raw 64-bit values
  // would nearly all have 18 or 19 digits.
  for (int i = 0; i < 2000; ++i)
    values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
  for (int64_t v : values) {
    SCOPED_TRACE(v);
    // The leading "=" shows that an append keeps the text already there; SetInt and AssignInt
    // below must replace it.
    DString wide("=");
    wide.AppendInt64(v);
    EXPECT_EQ(std::string(wide.Text()), "=" + ToChars(v));
    auto narrow = static_cast<int32_t>(v);
    DString s("=");
    s.AppendInt(narrow);
    EXPECT_EQ(std::string(s.Text()), "=" + ToChars(narrow));
    s.SetInt(narrow);
    EXPECT_EQ(std::string(s.Text()), ToChars(narrow));
    s.AssignInt(narrow);
    EXPECT_EQ(std::string(s.Text()), ToChars(narrow));
  }
  DString s;
  // The uint32_t overload casts to int32_t, so 4294967295 is written as -1, while the uint8_t 200
  // stays positive: "-5", "200" and "-1" run together.
  s.AppendInt(int16_t{-5}).AppendInt(uint8_t{200}).AppendInt(uint32_t{4294967295u});
  EXPECT_STREQ(s.Text(), "-5200-1");

  DString western;
  western.SetCodePage(1252);
  western.AppendInt64(5);  // an empty string takes the default code page, as AppendString does
  EXPECT_EQ(western.CodePage(), 65001);
}

TEST(DStringNumbers, DoublesShowCutDigits) {
  // AppendDouble peels off one digit at a time without rounding: 1.15 is stored just below its
  // decimal value, so its digits come out as 1 and 4. A negative count means one decimal, 0 drops
  // the point, and infinities and nan get no decimals. The whole part of 2147483647.5 still takes
  // the 32-bit path, that of 5e9 the snprintf one.
  struct Case {
    double x;
    int16_t decimals;
    const char* text;
  } cases[] = {
      {1.999, 2, "1.99"},
      {2.675, 2, "2.67"},
      {1.15, 2, "1.14"},
      {3.14159, 3, "3.141"},
      {-0.5, 1, "-0.5"},
      {3.0, 0, "3"},
      {3.0, -4, "3.0"},
      {0.0, 3, "0.000"},
      {-12.75, 2, "-12.75"},
      {2147483647.5, 1, "2147483647.5"},
      {5e9, 1, "5000000000.0"},
      {-1e20, 0, "-100000000000000000000"},
      {std::numeric_limits<double>::infinity(), 2, "inf"},
      {-std::numeric_limits<double>::infinity(), 2, "-inf"},
      {std::nan(""), 2, "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString s;
    s.SetDecimals(c.decimals);
    s.AppendDouble(c.x);
    EXPECT_STREQ(s.Text(), c.text);
  }
  DString plain;
  plain.AppendDouble(12.5);  // no storage: one decimal
  EXPECT_STREQ(plain.Text(), "12.5");
  plain.AppendFloat(0.25f);
  EXPECT_STREQ(plain.Text(), "12.50.2");
}

TEST(DStringNumbers, SetDoubleKeepsTenDigitsWithoutTrailingZeros) {
  // The ten digits include the whole part, and the sign for values of -1 and below. 2/3 has "0"
  // before the point, which leaves nine decimals. 1000000000 fills all ten, so no point is written
  // and SetDouble returns before its zero stripping, which would otherwise eat the number's own
  // zeros.
  struct Case {
    double x;
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {100.0, "100"},
               {-2.25, "-2.25"},
               {2.0 / 3.0, "0.666666666"},
               {1000000000.0, "1000000000"},
               {3.14159265358979, "3.141592653"},
               {-0.5, "-0.5"},
               {0.0, "0"},
               {12345678901.0, "12345678901"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString s("old");
    // SetDouble sets its own number of decimals on a temporary; the target's 4 must outlast the
    // assignment.
    s.SetDecimals(4);
    s.SetDouble(c.x);
    EXPECT_STREQ(s.Text(), c.text);
    EXPECT_EQ(s.Decimals(), 4);
  }
  DString digits;
  digits.SetDoubleDigits(-12.345, 5);  // "-12" takes three of the five digits
  EXPECT_STREQ(digits.Text(), "-12.34");
}

TEST(DStringNumbers, IntegerParsingMatchesTheCLibrary) {
  std::mt19937 random(11);
  const char* spaces[] = {"", " ", "  ", "\t", "\n "};
  const char* signs[] = {"", "-", "+"};
  const char* tails[] = {"", "abc", " 12", ".5", "x"};
  for (int i = 0; i < 5000; ++i) {
    // At most 18 digits fit in 64 bits, so saturation cannot separate ToInt64 from strtoll here.
    std::string digits(1 + random() % 18, '0');
    for (char& c : digits) c = static_cast<char>('0' + random() % 10);
    // With no space or sign, a lone "0" and the tail "x" make "0x", which sends ToInt to its
    // hexadecimal branch; without digits after it the result is still 0.
    std::string text =
        std::string(spaces[random() % 5]) + signs[random() % 3] + digits + tails[random() % 5];
    SCOPED_TRACE(text);
    DString s(text.c_str());
    EXPECT_EQ(s.ToInt64(), std::strtoll(text.c_str(), nullptr, 10));
    long wide = std::strtol(text.c_str(), nullptr, 10);
    // ToInt clamps outside the 32-bit range, where strtol with a wider long does not, so those
    // samples are left out.
    if (wide >= INT32_MIN && wide <= INT32_MAX) {
      EXPECT_EQ(s.ToInt(), wide);
    }
  }
  // The limits are exact: before the last digit of 9223372036854775808 the value is
  // 922337203685477580, above (INT64_MAX - 8) / 10 = 922337203685477579, so it saturates, while a
  // final 7 still fits. ToInt reads hexadecimal only after a lower-case "0x" at the very start;
  // ToInt64 has no such branch and stops at the x.
  struct Case {
    const char* text;
    int32_t toInt;
    int64_t toInt64;
  } cases[] = {
      {"9223372036854775807", INT32_MAX, INT64_MAX},
      {"-9223372036854775808", INT32_MIN, INT64_MIN},
      {"9223372036854775808", INT32_MAX, INT64_MAX},
      {"-9223372036854775809", INT32_MIN, INT64_MIN},
      {"123456789012345678901234567890123456789012345", INT32_MAX, INT64_MAX},
      {"-123456789012345678901234567890123456789012345", INT32_MIN, INT64_MIN},
      {" -5", -5, -5},
      {"0x", 0, 0},
      {"0x1f", 31, 0},
      {"0X1F", 0, 0},
      {"0xFFFFFFFF", -1, 0},
      {"0xg", 0, 0},
      {"-42abc", -42, -42},
      {"123456789abc", 123456789, 123456789},
      {"-123456789012", INT32_MIN, -123456789012},
      {"12345678", 12345678, 12345678},
      {"", 0, 0},
      {"-", 0, 0},
      {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DString(c.text).ToInt(), c.toInt);
    EXPECT_EQ(DString(c.text).ToInt64(), c.toInt64);
  }
}

TEST(DStringNumbers, ParseDoubleMatchesStrtodOnPlainDecimals) {
  std::mt19937 random(13);
  for (int i = 0; i < 5000; ++i) {
    std::string whole(random() % 10, '0');
    for (char& c : whole) c = static_cast<char>('0' + random() % 10);
    std::string fraction(random() % 15, '0');
    for (char& c : fraction) c = static_cast<char>('0' + random() % 10);
    std::string text = std::string(random() % 2 ? " \t" : "") + (random() % 2 ? "-" : "") +
                       (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
    SCOPED_TRACE(text);
    double expected = std::strtod(text.c_str(), nullptr);
    // ParseDouble divides the fraction and adds it to the whole, so it may differ from strtod in
    // the last bits; the 1e-300 keeps the tolerance above zero when the expected value is 0.
    EXPECT_NEAR(ParseDouble(text.c_str(), false), expected, std::fabs(expected) * 1e-15 + 1e-300);
    std::string comma = text;
    for (char& c : comma) c = c == '.' ? ',' : c;
    EXPECT_NEAR(ParseDouble(comma.c_str(), true), expected, std::fabs(expected) * 1e-15 + 1e-300);
  }
  // The separator is looked for in the whole rest of the text, not just after the digits, so
  // "12abc.5" gives 12.5. With commas allowed the earlier mark wins: "1,5.25" reads the 5 after
  // the comma and stops at the point. Exponents are not read.
  struct Case {
    const char* text;
    bool allowComma;
    double value;
  } cases[] = {
      {"3,25", false, 3.0},     {"3,25", true, 3.25},  {"  -1.5", false, -1.5},
      {"\t-1.5", false, -1.5},  {"1,5.25", true, 1.5}, {"1.5,25", true, 1.5},
      {"12abc.5", false, 12.5}, {"-.5", false, -0.5},  {"1e5", false, 1.0},
      {"", false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ParseDouble(c.text, c.allowComma), c.value);
  }
  std::string longFraction = "0." + std::string(400, '3');
  EXPECT_NEAR(ParseDouble(longFraction.c_str(), false), 1.0 / 3.0, 1e-15);
  EXPECT_DOUBLE_EQ(DString("2.5").ToDouble(), 2.5);
  EXPECT_DOUBLE_EQ(DString("2,5").ToDouble(true), 2.5);
  EXPECT_DOUBLE_EQ(DString().ToDouble(), 0.0);
}

TEST(DStringNumbers, DigitAndHexClassification) {
  // Both checks look for an offending byte, so an empty text passes.
  EXPECT_TRUE(DString().IsDigits());
  EXPECT_TRUE(DString().IsHex());
  EXPECT_TRUE(DString("0123456789").IsDigits());
  EXPECT_FALSE(DString("12a").IsDigits());
  EXPECT_TRUE(DString("09afAF").IsHex());
  EXPECT_FALSE(DString("0x1").IsHex());
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<char>(c);
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(IsHexDigit(byte), hex) << c;
    EXPECT_EQ(IsDigitChar(byte), c >= '0' && c <= '9') << c;
  }
  EXPECT_EQ(HexCharValue('f'), 15);
  EXPECT_EQ(HexCharValue('G'), 16);
  EXPECT_EQ(HexToInt("1f2x", 3), 0x1F2);
}

// One token read at every width: the integers are ToInt's value cut to the width, the floating
// ones ParseDouble's; each extraction leaves the same rest. The boolean reads the whole text.
TEST(DStringNumbers, EveryWidthReadsTheSameTokenAndLeavesTheSameRest) {
  struct Case {
    const char* text;
    int32_t asInt32;
    uint32_t asUint32;
    int16_t asInt16;
    double asDouble;
    bool asBool;
    const char* rest;
  };
  // Integers are clamped to 32 bits first and cut to 16 afterwards: "2147483648" clamps to
  // 0x7FFFFFFF, whose low half is -1, and "-2147483649" clamps to 0x80000000, whose low half is 0.
  // The double reader knows no "0x", so it stops after the zero.
  const Case kCases[] = {
      {"42 rest", 42, 42u, 42, 42.0, true, "rest"},
      {"-1 x", -1, 4294967295u, -1, -1.0, true, "x"},
      {"32768", 32768, 32768u, -32768, 32768.0, true, ""},
      {"65535 1", 65535, 65535u, -1, 65535.0, true, "1"},
      {"2147483648", 2147483647, 2147483647u, -1, 2147483648.0, true, ""},
      {"-2147483649", INT32_MIN, 2147483648u, 0, -2147483649.0, true, ""},
      {"0x1F 2", 31, 31u, 31, 0.0, true, "2"},
      {"0xFFFFFFFF", -1, 4294967295u, -1, 0.0, true, ""},
      {"2.75 y", 2, 2u, 2, 2.75, true, "y"},
      {"-0,5 z", 0, 0u, 0, 0.0, false, "z"},
      {"\t7 8", 7, 7u, 7, 7.0, true, "8"},
      {"0  9", 0, 0u, 0, 0.0, false, " 9"},
      {" 5 6", 0, 0u, 0, 0.0, true, ""},  // a leading space: an empty token, yet ToInt reads 5
      {"", 0, 0u, 0, 0.0, false, ""},
      {"word 3", 0, 0u, 0, 0.0, false, "3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Extraction consumes the text, so each width starts from a fresh string. The starting values,
    // 99 or the opposite flag, differ from what is expected, so a target left unwritten shows up.
    auto check = [&](auto value, auto expected) {
      DString text(c.text);
      text >> value;
      EXPECT_EQ(value, expected);
      EXPECT_STREQ(text.Text(), c.rest);
    };
    check(int32_t{99}, c.asInt32);
    check(uint32_t{99}, c.asUint32);
    check(int16_t{99}, c.asInt16);
    check(99.0, c.asDouble);
    check(99.0f, static_cast<float>(c.asDouble));
    check(!c.asBool, c.asBool);
  }
}

TEST(DStringNumbers, TokensComeOffTheFrontOneSpaceAtATime) {
  DString s("12 34");
  int32_t value = 0;
  s >> value;
  EXPECT_EQ(value, 12);
  EXPECT_STREQ(s.Text(), "34");
  s >> value;
  EXPECT_EQ(value, 34);
  EXPECT_STREQ(s.Text(), "");

  DString leading(" 5 6");
  leading >> value;
  EXPECT_EQ(value, 0);
  EXPECT_STREQ(leading.Text(), "");

  DString mixed = []() {
    DString t("2.5 -7 70000 1.25 x");
    t.SetCodePage(1252);
    return t;
  }();
  double d = 0;
  int16_t small = 0;
  uint32_t u = 0;
  float f = 0;
  // Each operator returns the string itself, so the chain reads the tokens in order. -7 wraps to
  // 4294967289 as uint32_t, and 70000 loses 65536 to become 4464.
  mixed >> d >> u >> small >> f;
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_EQ(u, 4294967289u);
  EXPECT_EQ(small, static_cast<int16_t>(70000));
  EXPECT_FLOAT_EQ(f, 1.25f);
  DString token("kept");
  mixed.ExtractToken(token);
  EXPECT_STREQ(token.Text(), "x");
  EXPECT_EQ(token.CodePage(), 1252);
  mixed.ExtractToken(token);  // nothing left: the token stays
  EXPECT_STREQ(token.Text(), "x");
  EXPECT_TRUE(mixed.HasStorage());

  // The flag comes from ToInt over the whole text rather than a cut-off token; the scan stops at
  // the space after 0x10, so 16 gives true.
  DString flags("0x10 abc");
  bool flag = false;
  flags >> flag;
  EXPECT_TRUE(flag);
  EXPECT_STREQ(flags.Text(), "abc");
  DString zero("0 1");
  zero >> flag;
  EXPECT_FALSE(flag);
  EXPECT_STREQ(zero.Text(), "1");

  DString all = []() {
    DString t("a b");
    t.SetCodePage(1253);
    return t;
  }();
  DString out;
  all.ExtractAll(out);
  EXPECT_STREQ(out.Text(), "a b");
  EXPECT_EQ(out.CodePage(), 1253);
  EXPECT_STREQ(all.Text(), "");

  // ExtractChar hands over the first byte but clears the whole text, so the second call reads the
  // terminator.
  DString chars("abc");
  char c = 0;
  chars.ExtractChar(c);
  EXPECT_EQ(c, 'a');
  EXPECT_STREQ(chars.Text(), "");
  chars.ExtractChar(c);
  EXPECT_EQ(c, '\0');
}

}  // namespace
