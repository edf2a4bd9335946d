// Tests of string lists: joining, ownership and the container's reports.
#include "text/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Joined(const std::vector<const char*>& texts, const char* separator) {
  DStringList list(0, 10, true);
  for (const char* text : texts) list.AddNew(-1).AssignText(text);
  // The std::string copies the bytes before the temporary DString that holds them is destroyed.
  return JoinStrings(list, DString(separator)).Text();
}

// The null separator stands beside a single text, so that row shows only that it is accepted; no
// separator is ever appended there.
TEST(StringList, JoinPutsTheSeparatorBetweenNonEmptyResults) {
  struct Case {
    std::vector<const char*> texts;
    const char* separator;
    const char* joined;
  } cases[] = {
      {{"a", "b", "c"}, "", "a,b,c"},
      {{"a", "b", "c"}, " | ", "a | b | c"},
      {{}, "", ""},
      {{"", "x"}, ",", "x"},
      {{"", "", "x", "", "y"}, ";", "x;;y"},  // empty strings after
                                              // the first one still
                                              // separate
      {{"a"}, nullptr, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(Joined(c.texts, c.separator), c.joined);
  }
}

TEST(StringList, JoinSkipsEmptySlotsAndTakesTheFirstStringsCodePage) {
  DStringList list(0, 10, true);
  list.AddNew(-1).AssignText("left");
  list.At(0).SetCodePage(1252);
  // The slot counts towards Count but holds no string. JoinStrings passes over it before adding a
  // separator, so only one "+" appears, unlike with an empty string in the middle.
  list.Grow(1);  // an empty slot
  list.AddNew(-1).AssignText("right");
  DString joined = JoinStrings(list, DString("+"));
  EXPECT_STREQ(joined.Text(), "left+right");
  EXPECT_EQ(joined.CodePage(), 1252);
}

TEST(StringList, OwnsItsStrings) {
  // The counter covers more than this list, so the test compares with its starting value and does
  // not expect zero.
  int32_t before = DStringBytesInUse();
  {
    DStringList list(0, 10, true);
    DString& first = list.AddNew(-1);
    EXPECT_FALSE(first.HasStorage());  // a new element is an empty string
    first.AssignText("a string long enough to have a block of its own");
    list.AddNew(0).AssignText("inserted before it");
    EXPECT_STREQ(list.At(1).Text(), "a string long enough to have a block of its own");
    list.RemoveAt(0);
    EXPECT_EQ(list.Count(), 1);
    list.AddNew(-1).Fill('z', 100);
    EXPECT_GT(DStringBytesInUse(), before);
    list.Clear(true);
    // Equality here also shows that the string taken out by RemoveAt was released, not just those
    // Clear deleted.
    EXPECT_EQ(DStringBytesInUse(), before);
    // This string is left in the list on purpose, so that the list's destructor has something to
    // free at the end of the scope.
    list.AddNew(-1).Fill('y', 100);
  }
  EXPECT_EQ(DStringBytesInUse(), before);
}

TEST(StringList, MisuseEndsInTheContainersReports) {
  DStringList list(0, 10, true);
  list.AddNew(-1);
  // Only a thrown char* counts as a report; any other exception passes through and fails the test.
  auto reportOf = [](auto action) {
    try {
      action();
    } catch (char* report) {
      return std::string(report);
    }
    return std::string("no report");
  };
  // rfind with position 0 tries only the start, so this is a prefix test and the rest of the
  // report is not compared. Index 1 is just past the single element; after Grow the same index is
  // a slot without a string and gives a different code.
  EXPECT_EQ(reportOf([&] { list.At(1); }).rfind("QKDerr:7-", 0), 0u);
  list.Grow(1);
  EXPECT_EQ(reportOf([&] { list.At(1); }).rfind("QKDerr:8-", 0), 0u);
  EXPECT_EQ(reportOf([&] { list.AddNew(5); }).rfind("QKDerr:13-", 0), 0u);
  DStringList fixed(1, 0, true);
  fixed.AddNew(-1);
  EXPECT_EQ(reportOf([&] { fixed.AddNew(-1); }).rfind("QKDerr:6-", 0), 0u);
}

}  // namespace
