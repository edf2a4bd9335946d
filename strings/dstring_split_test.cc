// Tests of splitting DStrings, against Abseil's StrSplit where the rules meet.
#include <absl/strings/str_split.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/vector.h"
#include "strings/dstring.h"

namespace {

using Fields = std::vector<std::string>;

// Copies each text into a std::string, so the result no longer depends on the list, and gtest can
// compare and print it.
Fields Texts(const Vector<DString>& list) {
  Fields texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.At(i).Text());
  return texts;
}

using SplitFunction = bool (DString::*)(const char*, Vector<DString>&, int32_t, bool,
                                        int32_t) const;

// The temporary DString lives until the end of its statement. Texts can read the list after that
// because each field was built from a copy of the text. `split` takes either Split or
// SplitKeepSeparators, which share a signature; the code page is passed as 0.
Fields SplitOf(const std::string& text, const char* separators, int32_t maxFields, bool keepEmpty,
               SplitFunction split = &DString::Split) {
  Vector<DString> list(0, 8, true);
  EXPECT_TRUE((DString(text.c_str()).*split)(separators, list, maxFields, keepEmpty, 0));
  return Texts(list);
}

TEST(DStringSplit, Table) {
  struct Case {
    const char* text;
    const char* separators;
    // Negative means no limit, and 0 leaves the list empty. With 2, "a,b,c,d" yields "a" and "b",
    // then the comma at index 5 is passed over because the list is full. The rest from index 4,
    // with the comma before it, is appended to "b", giving "b,c,d".
    int32_t maxFields;
    // When false, a separator at index 0 is passed over without moving the start, so ",a,b" begins
    // with the field ",a". Even when true, "a,b," has no empty last field, since splitting ends
    // once the start reaches the end of the text.
    bool keepEmpty;
    // With kept separators and `keepEmpty` false, a separator whose field is empty is dropped
    // along with it: "a,,b" gives "a," and "b", and the second comma is lost.
    SplitFunction split;
    Fields want;
  } cases[] = {
      {"a,b,,c", ",", -1, false, &DString::Split, {"a", "b", "c"}},
      {"a,b,,c", ",", -1, true, &DString::Split, {"a", "b", "", "c"}},
      {"a,b,c,d", ",", 2, false, &DString::Split, {"a", "b,c,d"}},
      {"a,b,c,d", ",", 0, false, &DString::Split, {}},
      {"a,b,c,d", ",", 1, false, &DString::Split, {"a,b,c,d"}},
      {",a,b", ",", -1, false, &DString::Split, {",a", "b"}},
      {",a,b", ",", -1, true, &DString::Split, {"", "a", "b"}},
      {"a,b,", ",", -1, false, &DString::Split, {"a", "b"}},
      {"a,b,", ",", -1, true, &DString::Split, {"a", "b"}},
      {"x;y z", "; ", -1, false, &DString::Split, {"x", "y", "z"}},
      {"", ",", -1, true, &DString::Split, {}},
      {"abc", "", -1, true, &DString::Split, {"abc"}},
      {"a,b", ",", -1, false, &DString::SplitKeepSeparators, {"a,", "b"}},
      {"a,,b", ",", -1, true, &DString::SplitKeepSeparators, {"a,", ",", "b"}},
      {"a,,b", ",", -1, false, &DString::SplitKeepSeparators, {"a,", "b"}},
      {"a,b,c,d", ",", 2, false, &DString::SplitKeepSeparators, {"a,", "b,c,d"}},
      {"a,b,c,d", ",", 1, false, &DString::SplitKeepSeparators, {"a,b,c,d"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitOf(c.text, c.separators, c.maxFields, c.keepEmpty, c.split), c.want)
        << c.text << " max " << c.maxFields << " keepEmpty " << c.keepEmpty;
  }
}

TEST(DStringSplit, FieldsTakeTheCodePageAndTheListIsClearedFirst) {
  Vector<DString> list(0, 8, true);
  list.AddNew(-1).AssignText("old");
  DString s("\xE9,b");
  // Tagged differently from the argument below, so the check shows that fields take the page
  // passed in and not the source's own.
  s.SetCodePage(1252);
  s.Split(",", list, -1, false, 1254);
  ASSERT_EQ(Texts(list), (Fields{"\xE9", "b"}));
  EXPECT_EQ(list.At(0).CodePage(), 1254);
  // Again two fields, not four, as the list is cleared first. Page 0 makes the fields read as
  // 65001 although the source is tagged 1252.
  s.Split(",", list, -1, false, 0);
  EXPECT_EQ(list.At(1).CodePage(), 65001);
  EXPECT_STREQ(s.Text(), "\xE9,b");

  // Splitting an element of the list into that same list.
  list.At(0).AssignText("p q");
  // Split copies the text before the list is cleared, so "p q" no longer depends on the element
  // that held it. Clearing before copying would break this.
  list.At(0).Split(" ", list, -1, false, 0);
  EXPECT_EQ(Texts(list), (Fields{"p", "q"}));

  // Only the comma separates here; the fields are " a " and " b " until each is trimmed in place.
  DString padded(" a , b ");
  padded.SplitTrimmed(",", list, -1, false);
  EXPECT_EQ(Texts(list), (Fields{"a", "b"}));
}

// Texts over separators and letters, separators often adjacent and at both ends.
std::string RandomText(std::mt19937& rng) {
  // The space is no separator in the tests below, so it must come through as ordinary text. The
  // index range 0 to 4 has to match the size of this array.
  static constexpr char kAlphabet[] = {'a', 'b', ',', ';', ' '};
  std::string text(std::uniform_int_distribution<size_t>(0, 12)(rng), ' ');
  for (char& c : text) c = kAlphabet[std::uniform_int_distribution<size_t>(0, 4)(rng)];
  return text;
}

TEST(DStringSplit, KeptSeparatorsJoinBackIntoTheText) {
  std::mt19937 rng(5);
  for (int round = 0; round < 5000; ++round) {
    std::string text = RandomText(rng);
    std::string joined;
    // Empty fields must be kept for the join to work: without them "a,,b" would come back as
    // "a,b".
    for (const std::string& field : SplitOf(text, ",;", -1, true, &DString::SplitKeepSeparators)) {
      joined += field;
    }
    ASSERT_EQ(joined, text);
  }
}

TEST(DStringSplit, AgreesWithAbseilWhereTheRulesMeet) {
  std::mt19937 rng(11);
  for (int round = 0; round < 5000; ++round) {
    std::string text = RandomText(rng);
    SCOPED_TRACE("\"" + text + "\"");
    bool endsInSeparator = !text.empty() && (text.back() == ',' || text.back() == ';');
    bool startsWithSeparator = !text.empty() && (text[0] == ',' || text[0] == ';');

    // Empty fields kept: Abseil also yields the empty field after a final separator, which is
    // never made here.
    Fields all = absl::StrSplit(text, absl::ByAnyChar(",;"));
    // StrSplit yields at least one field, even for "", so back() is valid. One removal is enough:
    // "a,," gives "a", "", "" in Abseil and "a", "" here.
    if (all.back().empty()) all.pop_back();
    ASSERT_EQ(SplitOf(text, ",;", -1, true), all);

    // Empty fields dropped: here a separator at position 0 stays in the first field.
    if (!startsWithSeparator) {
      Fields nonEmpty = absl::StrSplit(text, absl::ByAnyChar(",;"), absl::SkipEmpty());
      ASSERT_EQ(SplitOf(text, ",;", -1, false), nonEmpty);
    }

    // A limit of n fields is n - 1 splits, as long as text remains after the n-th separator.
    int32_t maxFields = std::uniform_int_distribution<int32_t>(1, 4)(rng);
    if (!endsInSeparator) {
      Fields limited = absl::StrSplit(text, absl::MaxSplits(absl::ByAnyChar(",;"), maxFields - 1));
      // The text doesn't end in a separator, so the last field is empty only when the whole text
      // is, for which Split makes no field.
      if (limited.back().empty()) limited.pop_back();
      ASSERT_EQ(SplitOf(text, ",;", maxFields, true), limited) << maxFields;
    }
  }
}

TEST(DStringSplitAtChar, KeyAndValue) {
  DString key("k"), value("v");
  key.SetCodePage(1252);
  EXPECT_TRUE(DString("name=value").SplitKeyValue(key, value));
  EXPECT_STREQ(key.Text(), "name");
  EXPECT_STREQ(value.Text(), "value");
  EXPECT_EQ(key.CodePage(), 1252);
  // The separator is the last byte, so the value starts at the terminating NUL and is empty, yet
  // the split succeeds.
  EXPECT_TRUE(DString("a=").SplitKeyValue(key, value));
  EXPECT_STREQ(key.Text(), "a");
  EXPECT_STREQ(value.Text(), "");
  EXPECT_TRUE(DString("a=b=c").SplitKeyValue(key, value));
  EXPECT_STREQ(value.Text(), "b=c");
  // A separator at index 0 would mean an empty key and is refused like a missing one; both outputs
  // keep their old text.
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
  // The text is copied before either output is written, so overwriting `self` with the key can't
  // disturb the value.
  EXPECT_TRUE(self.SplitAtChar(self, v, ':'));
  EXPECT_STREQ(self.Text(), "left");
  EXPECT_STREQ(v.Text(), "right");
}

// The result is the index of the first character after the separator run, not of the separator. In
// "a, ;b" the run covers 1 to 3, giving 4. A run that reaches the end of the text gives -1, the
// same as no separator at all.
TEST(DStringFindUnquoted, SkipsQuotedSeparatorsAndWholeRuns) {
  struct Case {
    const char* text;
    const char* set;
    int32_t want;
  } cases[] = {
      {"\"a b\" c", " ", 6}, {"a,,b", ",", 3}, {"a, ;b", ", ;", 4},
      {"ab", ",", -1},       {"a,,", ",", -1}, {"\"a,b\"", ",", -1},
      {"a\",\"b,c", ",", 6}, {"x", "", -1},    {",\"q\"", ",", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DString(c.text).FindUnquoted(c.set), c.want) << c.text;
  EXPECT_EQ(DString().FindUnquoted(","), -1);
  EXPECT_EQ(DString("a,b").FindUnquoted(nullptr), -1);
}

}  // namespace
