// Tests of the elementary DString operations.
#include "strings/dstring_basics.h"

#include <gtest/gtest.h>

namespace {

TEST(DStringBasics, FindAndCut) {
  DString none;
  EXPECT_EQ(FindChar(none, '\0'), 0);
  EXPECT_EQ(FindChar(none, 'a'), -1);
  DString empty;
  SetEmpty(empty);
  EXPECT_TRUE(empty.HasStorage());
  // SetEmpty gave this string a block, so strchr finds the NUL here; `none` got the same 0 from
  // the early return for missing storage.
  EXPECT_EQ(FindChar(empty, '\0'), 0);
  DString s("key=value");
  EXPECT_EQ(FindChar(s, '\0'), 9);
  // 'e' is also at index 8; the first one wins.
  EXPECT_EQ(FindChar(s, 'e'), 1);
  EXPECT_EQ(CutAtChar(s, '#'), -1);
  EXPECT_STREQ(s.Text(), "key=value");
  // The NUL overwrites the '=' at index 3, leaving three bytes of text.
  EXPECT_EQ(CutAtChar(s, '='), 3);
  EXPECT_STREQ(s.Text(), "key");
  SetEmpty(s);
  EXPECT_STREQ(s.Text(), "");
}

TEST(DStringBasics, NotEqualsTreatsNullAsEmpty) {
  EXPECT_FALSE(NotEquals(DString(), nullptr));
  EXPECT_FALSE(NotEquals(DString(), ""));
  EXPECT_FALSE(NotEquals(DString("ab"), "ab"));
  // Equals compares bytes, so letter case counts.
  EXPECT_TRUE(NotEquals(DString("ab"), "AB"));
  EXPECT_TRUE(NotEquals(DString("ab"), nullptr));
  EXPECT_TRUE(NotEquals(DString(), "a"));
}

}  // namespace
