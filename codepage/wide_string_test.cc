// Tests of TWideString: building from code page bytes, copies, search and right-to-left reordering.
#include "codepage/wide_string.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Exercises TWideString through its public calls and compares whole texts. The conversion tests
// feed it bytes with a code page, while the search, reversal and reordering tests start from
// Holding, which puts UTF-16 units straight into the buffer; TextOf reads the results back.
// Reordering is checked on fixed examples and then on random texts against ElementsReversed, a
// second statement of the same rule. Both sides of that comparison rest on IsRightToLeftUnit, so
// its range edges have a test of their own.
std::u16string TextOf(const TWideString& w) {
  return std::u16string(w.Text(), static_cast<size_t>(w.Length()));
}

// A buffer holding exactly `text`, written in directly: the reordering tests do not go through a
// converter (whose UTF-8 path shapes Arabic letters).
TWideString Holding(const std::u16string& text) {
  TWideString w(static_cast<int32_t>(text.size()) + 1);
  text.copy(w.Data(), text.size());
  // std::u16string::copy appends no terminator, so the NUL is written here; the extra unit of
  // capacity is its room, and for an empty text it is the whole buffer.
  w.Data()[text.size()] = u'\0';
  return w;
}

TEST(TWideString, ConvertsBytesOfACodePage) {
  TWideString utf8("A\xC3\xA9\xE2\x82\xAC", -1, 65001);
  EXPECT_EQ(TextOf(utf8), u"A\u00E9\u20AC");
  // Capacity follows the source bytes, not the decoded units: 6 bytes give 6 + 20 = 26, though
  // they decode to 3 units.
  EXPECT_EQ(utf8.Capacity(), 26u);

  TWideString byDefault("A\xC3\xA9", 3, 0);
  EXPECT_EQ(TextOf(byDefault), u"A\u00E9");

  TWideString western("caf\xE9", 4, 1252);
  EXPECT_EQ(TextOf(western), u"caf\u00E9");

  TWideString cut("abcdef", 3, 65001);
  EXPECT_EQ(TextOf(cut), u"abc");
  EXPECT_EQ(cut.Capacity(), 23u);
}

TEST(TWideString, EmptyAndMissingSourcesGiveTheEmptyText) {
  TWideString empty("", -1, 0);
  EXPECT_EQ(empty.Capacity(), 20u);
  EXPECT_EQ(empty.Length(), 0);
  TWideString none(nullptr, -1, 0);
  EXPECT_EQ(none.Capacity(), 20u);
  EXPECT_EQ(none.Length(), 0);

  TWideString sized(8);
  EXPECT_EQ(sized.Capacity(), 8u);
  EXPECT_EQ(sized.Length(), 0);
  // Zero and negative sizes are raised to one unit, which leaves room for a NUL.
  EXPECT_EQ(TWideString(0).Capacity(), 1u);
  EXPECT_EQ(TWideString(-5).Capacity(), 1u);
}

TEST(TWideString, SetFromBytesKeepsWhatFitsBeforeTheNul) {
  TWideString w(10);
  w.SetFromBytes("abcdefghijklmnopqrstuvwxyz0123");
  // Ten units hold nine characters and the NUL, so the text stops at 'i' and the buffer does not
  // grow.
  EXPECT_EQ(TextOf(w), u"abcdefghi");
  EXPECT_EQ(w.Capacity(), 10u);
  w.SetFromBytes("\xD7\x90\xD7\x91");
  EXPECT_EQ(TextOf(w), u"\u05D0\u05D1");
  w.SetFromBytes("");
  EXPECT_EQ(w.Length(), 0);
}

TEST(TWideString, CopyToWritesTheTextAndItsNul) {
  TWideString w("port", -1, 0);
  char16_t whole[8];
  EXPECT_EQ(w.CopyTo(whole), whole);
  EXPECT_EQ(std::u16string(whole), u"port");

  // The filler makes the cut visible: a size of 3 counts the NUL, so "port" leaves 'p', 'o' and
  // the terminator.
  char16_t small[3] = {u'x', u'x', u'x'};
  w.CopyTo(small, 3);
  EXPECT_EQ(std::u16string(small), u"po");
  char16_t untouched[1] = {u'x'};
  w.CopyTo(untouched, 0);
  EXPECT_EQ(untouched[0], u'x');
  w.CopyTo(untouched, 1);
  EXPECT_EQ(untouched[0], u'\0');
}

TEST(TWideString, CopiesOwnTheirBuffersAndMovesLeaveNone) {
  TWideString original("COM1", -1, 0);
  TWideString copy = original;
  // Changing the source after the copy shows that the two do not share a buffer.
  original.SetFromBytes("COM2");
  EXPECT_EQ(TextOf(copy), u"COM1");
  EXPECT_EQ(copy.Capacity(), original.Capacity());
  copy = original;
  EXPECT_EQ(TextOf(copy), u"COM2");

  TWideString moved = std::move(original);
  EXPECT_EQ(TextOf(moved), u"COM2");
  EXPECT_EQ(original.Text(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state
  EXPECT_EQ(original.Capacity(), 0u);
  EXPECT_EQ(original.Length(), 0);
  TWideString copyOfNothing = original;
  EXPECT_EQ(copyOfNothing.Text(), nullptr);
}

TEST(TWideString, FindIndexesAndClampsItsStart) {
  TWideString w = Holding(u"abcabc");
  EXPECT_EQ(w.Find(u'c', 0), 2);
  // The result counts from the start of the text, not from the start of the search: 5, not 2.
  EXPECT_EQ(w.Find(u'c', 3), 5);
  EXPECT_EQ(w.Find(u'a', -4), 0);
  EXPECT_EQ(w.Find(u'z', 0), -1);
  EXPECT_EQ(w.Find(u'a', 6), -1);
  EXPECT_EQ(w.Find(u'a', 100), -1);
}

TEST(TWideString, ReverseTakesBothEndsIncluded) {
  // Both ends are clamped to the text, and a `to` of -1 means its last unit: 2 and -1 turn
  // "abcdef" into "ab" + "fedc". A range that is empty after clamping, such as 5..1 or 9..-1,
  // changes nothing.
  struct Case {
    std::u16string text;
    int32_t from;
    int32_t to;
    std::u16string expected;
  } cases[] = {
      {u"abcdef", 0, 5, u"fedcba"},  {u"abcdef", 1, 3, u"adcbef"},  {u"abcdef", 2, -1, u"abfedc"},
      {u"abcdef", 4, 99, u"abcdfe"}, {u"abcdef", -3, 2, u"cbadef"}, {u"abcdef", 3, 3, u"abcdef"},
      {u"abcdef", 5, 1, u"abcdef"},  {u"abcdef", 9, -1, u"abcdef"}, {u"", 0, -1, u""},
  };
  for (const Case& c : cases) {
    TWideString w = Holding(c.text);
    w.Reverse(c.from, c.to);
    EXPECT_EQ(TextOf(w), c.expected) << c.from << ".." << c.to;
  }
}

TEST(TWideString, RightToLeftUnitsAreHebrewArabicAndTheirPresentationForms) {
  // These units sit at or inside the edges of three ranges: 0590 to 06FF, FB10 to FDFF and FE70 to
  // FEFE.
  for (char16_t unit :
       {u'\u0590', u'\u05D0', u'\u06FF', u'\uFB10', u'\uFDFF', u'\uFE70', u'\uFEFE'}) {
    EXPECT_TRUE(IsRightToLeftUnit(unit)) << static_cast<int>(unit);
  }
  // The first six lie outside those ranges, most of them directly at an edge. Digits, spaces and
  // full stops count as left-to-right, so they join the run around them.
  for (char16_t unit :
       {u'\u058F', u'\u0700', u'\uFB0F', u'\uFE00', u'\uFE6F', u'\uFEFF', u'A', u'1', u' ', u'.'}) {
    EXPECT_FALSE(IsRightToLeftUnit(unit)) << static_cast<int>(unit);
  }
}

TEST(TWideString, VisualOrderKeepsLeftToRightRunsInOrder) {
  // In the second case the elements are U+05D0, " 12 " and U+05D1; reversing them swaps the
  // letters while the digits keep their order and both spaces.
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"AB \u05D0\u05D1", u"\u05D1\u05D0AB "},
      {u"\u05D0 12 \u05D1", u"\u05D1 12 \u05D0"},
      {u"\u05D0AB", u"AB\u05D0"},
      {u"plain text", u"plain text"},
      {u"\u0627\u0644\u0639", u"\u0639\u0644\u0627"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    TWideString whole = Holding(c.text);
    whole.ToVisualOrder();
    EXPECT_EQ(TextOf(whole), c.expected);
  }

  TWideString range = Holding(u"\u05D0AB");
  range.ToVisualOrder(0, 2);
  EXPECT_EQ(TextOf(range), u"AB\u05D0");
  // Units before the start stay put: "xy" is kept, and only the elements from index 2 on are
  // reversed, with 99 clamped to the last unit.
  TWideString inner = Holding(u"xy\u05D0\u05D1AB");
  inner.ToVisualOrder(2, 99);
  EXPECT_EQ(TextOf(inner), u"xyAB\u05D1\u05D0");
  TWideString head = Holding(u"\u05D0\u05D1 z");
  head.ToVisualOrder(-2, 1);
  EXPECT_EQ(TextOf(head), u"\u05D1\u05D0 z");
}

// The visual order as a sequence: each right-to-left unit and each maximal left-to-right run is
// one element; the elements come in reverse order, each run unchanged.
std::u16string ElementsReversed(const std::u16string& text) {
  std::vector<std::u16string> elements;
  for (char16_t unit : text) {
    // Looking at the first unit of the last element is enough, because a right-to-left element
    // holds a single unit and a run holds none.
    if (IsRightToLeftUnit(unit) || elements.empty() || IsRightToLeftUnit(elements.back()[0])) {
      elements.emplace_back(1, unit);
    } else {
      elements.back() += unit;
    }
  }
  std::u16string reordered;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) reordered += *it;
  return reordered;
}

TEST(TWideString, VisualOrderIsItsOwnInverseAndReversesTheElements) {
  // Mixes both directions, including U+FEFF and U+0700, which lie just past right-to-left ranges
  // and must join left-to-right runs.
  const std::u16string alphabet = u"Ab1 .\u05D0\u05D1\u0627\uFB1D\uFE70\uFEFF\u0700";
  std::mt19937 random(4404);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<size_t> size(0, 24);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    for (size_t n = size(random); n > 0; --n) text += alphabet[pick(random)];
    TWideString w = Holding(text);
    w.ToVisualOrder();
    ASSERT_EQ(TextOf(w), ElementsReversed(text));
    // Two runs are separated by at least one right-to-left unit, and still are after the reversal,
    // so none merge and a second call restores the text.
    w.ToVisualOrder();
    ASSERT_EQ(TextOf(w), text);
  }
}

}  // namespace
