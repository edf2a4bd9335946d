#include <gtest/gtest.h>

#include <string>

#include "strings/dstring.h"

namespace {

TEST(DStringSplitAtChar, KeyAndValue) {
  DString key("k"), value("v");
  key.SetCodePage(1252);
  EXPECT_TRUE(DString("name=value").SplitKeyValue(key, value));
  EXPECT_STREQ(key.Text(), "name");
  EXPECT_STREQ(value.Text(), "value");
  EXPECT_EQ(key.CodePage(), 1252);
  EXPECT_TRUE(DString("a=").SplitKeyValue(key, value));
  EXPECT_STREQ(key.Text(), "a");
  EXPECT_STREQ(value.Text(), "");
  EXPECT_TRUE(DString("a=b=c").SplitKeyValue(key, value));
  EXPECT_STREQ(value.Text(), "b=c");
  for (const char* text : {"=value", "novalue", ""}) {
    DString k("k"), v("v");
    EXPECT_FALSE(DString(text).SplitKeyValue(k, v)) << text;
    EXPECT_STREQ(k.Text(), "k");
    EXPECT_STREQ(v.Text(), "v");
  }
  DString k("k"), v("v");
  EXPECT_FALSE(DString("abc").SplitAtChar(k, v, '\0'));
  EXPECT_STREQ(k.Text(), "k");
  // The string as its own key.
  DString self("left:right");
  EXPECT_TRUE(self.SplitAtChar(self, v, ':'));
  EXPECT_STREQ(self.Text(), "left");
  EXPECT_STREQ(v.Text(), "right");
}

TEST(DStringFindUnquoted, SkipsQuotedSeparatorsAndWholeRuns) {
  struct Case {
    const char* text;
    const char* set;
    int32_t want;
  } cases[] = {
      {"\"a b\" c", " ", 6}, {"a,,b", ",", 3},   {"a, ;b", ", ;", 4}, {"ab", ",", -1},
      {"a,,", ",", -1},       {"\"a,b\"", ",", -1}, {"a\",\"b,c", ",", 6}, {"x", "", -1},
      {",\"q\"", ",", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DString(c.text).FindUnquoted(c.set), c.want) << c.text;
  EXPECT_EQ(DString().FindUnquoted(","), -1);
  EXPECT_EQ(DString("a,b").FindUnquoted(nullptr), -1);
}

}  // namespace
