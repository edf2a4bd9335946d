// Tests of CharAt and the field readers.
#include "text/text_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtils, CharAtTakesWholeUtf8Sequences) {
  DString utf8("e\xC3\xA9z");
  EXPECT_STREQ(CharAt(utf8, 1).Text(), "\xC3\xA9");
  EXPECT_STREQ(CharAt(utf8, 3).Text(), "z");
  // The string has 4 bytes: index 4 is its end, which CharAt accepts and answers with an empty
  // string, while 5 and -1 are refused.
  EXPECT_STREQ(CharAt(utf8, 4).Text(), "");
  EXPECT_STREQ(CharAt(utf8, 5).Text(), "");
  EXPECT_STREQ(CharAt(utf8, -1).Text(), "");
  DString lone("a\xE2");  // a lead byte at the end reads no further
  EXPECT_STREQ(CharAt(lone, 1).Text(), "\xE2");
  // The bytes stay the same, but outside code page 65001 a lead byte stands alone.
  utf8.SetCodePage(1252);
  EXPECT_STREQ(CharAt(utf8, 1).Text(), "\xC3");
}

// In "ba=5&a=1" the first "a=" is at 1 with 'b' before it, so the search moves on to the one at 5.
// With "&a=" the word-byte test is skipped, as the key brings its own boundary.
TEST(TextUtils, FieldValuesMatchWholeKeys) {
  DString text("a=1&b=2&c=3");
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"a=1&b=2&c=3", "b=", "2"},
      {"a=1&b=2&c=3", "a=", "1"},
      {"a=1&b=2&c=3", "c=", "3"},
      {"a=1&b=2&c=3", "d=", ""},
      {"ba=5&a=1", "a=", "1"},
      {"ba=5&a=1", "&a=", "1"},
      {"ba=5", "a=", ""},
      {"a=&b=2", "a=", ""},
      {"x=1&a=", "a=", ""},
      {"http://h/p?a=1&b=2", "a=", "1"},
      {"http://h/p?a=1&b=2", "b=", "2"},
      {"x_a=1&a=2", "a=", "2"},
      {"9a=1&a=2", "a=", "2"},
      {"-a=1&a=2", "a=", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.key);
    EXPECT_STREQ(FieldValue(DString(c.text), c.key).Text(), c.value);
  }
  // In "surname:a;name:b" the hit at 3 follows 'r' and is passed over for the one at 10. The last
  // field has no ";" after it, so its value runs to the end of the text.
  const Case untilSemicolon[] = {
      {"x:1;name:two;y:3", "name:", "two"},
      {"surname:a;name:b", "name:", "b"},
      {"a=1; b=2", "b=", "2"},
      {"a=1; b=2", "a=", "1"},
  };
  for (const Case& c : untilSemicolon) {
    SCOPED_TRACE(std::string(c.text) + " " + c.key);
    EXPECT_STREQ(FieldValueUntil(DString(c.text), c.key, ";").Text(), c.value);
  }
  // The key ends at 3 and "--" starts at 4, leaving one byte; both key and terminator may be
  // several bytes long.
  EXPECT_STREQ(FieldValueUntil(DString("a::b--c"), "a::", "--").Text(), "b");
  EXPECT_STREQ(FieldValueUntil(DString("<a>1</a><b>2</b>"), "<b>", "</b>").Text(), "2");
  EXPECT_STREQ(FieldValueUntil(DString("<a>1</a><b>2</b>"), "<a>", "</a>").Text(), "1");
  EXPECT_STREQ(FieldValue(text, nullptr).Text(), "");
}

}  // namespace
