// Tests of the integer grammar: every short text over signs, digits and near-misses against a
// regular expression and from_chars, and the 64-bit edges where the number saturates.
#include "runtime/decimal_integer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <regex>
#include <string>

namespace {

// What the grammar should give, from two pieces nobody here wrote.
std::optional<long long> Expected(const std::string& text) {
  static const std::regex kGrammar("[+-]?[0-9]+");
  if (!std::regex_match(text, kGrammar)) return std::nullopt;
  std::string_view digits(text);
  if (digits.front() == '+') digits.remove_prefix(1);
  long long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

TEST(DecimalInteger, EveryShortTextMatchesTheGrammar) {
  const std::string alphabet = "+-019x .e";
  std::vector<std::string> texts = {""};
  for (size_t length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      if (text.size() != length - 1) continue;
      for (char c : alphabet) longer.push_back(text + c);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE("'" + text + "'");
    EXPECT_EQ(ParseInt(text), Expected(text));
  }
}

TEST(DecimalInteger, BeyondSixtyFourBitsGivesTheNearestEdge) {
  using Limits = std::numeric_limits<long long>;
  struct Case {
    const char* text;
    long long value;
  } cases[] = {
      {"9223372036854775807", Limits::max()},         {"+0009223372036854775807", Limits::max()},
      {"-9223372036854775808", Limits::min()},        {"9223372036854775808", Limits::max()},
      {"-9223372036854775809", Limits::min()},        {"99999999999999999999999999", Limits::max()},
      {"-99999999999999999999999999", Limits::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt(c.text), c.value);
  }
  EXPECT_EQ(ParseInt("99999999999999999999x"), std::nullopt);
}

}  // namespace
