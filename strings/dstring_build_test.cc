// Tests of building DStrings: concatenation, padding, fills, UTF-16 text and random sequences
// against a std::string model.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "strings/dstring.h"

namespace {

DString Tagged(const char* text, int32_t cp) {
  DString s(text);
  s.SetCodePage(cp);
  return s;
}

TEST(DStringBuild, ConcatCopiesThisStringAndItsTag) {
  DString ab = Tagged("ab", 1252);
  DString cd = Tagged("cd", 65001);
  DString joined = ab.Concat(cd);
  EXPECT_STREQ(joined.Text(), "abcd");
  EXPECT_EQ(joined.CodePage(), 1252);
  // An empty left side takes the tag of the text it receives, here 65001 from cd; a left side with
  // text, as ab above, keeps its own 1252.
  DString fromEmpty = DString().Concat(cd);
  EXPECT_STREQ(fromEmpty.Text(), "cd");
  EXPECT_EQ(fromEmpty.CodePage(), 65001);
  EXPECT_STREQ(ab.Concat('\0').Text(), "ab");
  EXPECT_STREQ(ab.Concat('z').Text(), "abz");
  EXPECT_STREQ(ab.Concat("xy").Text(), "abxy");
  EXPECT_STREQ(ab.Text(), "ab");
  EXPECT_STREQ(ab.Concat(ab).Text(), "abab");
}

// The result is length + 1, for the text and its NUL, rounded up to a multiple of blockSize: 15
// gives 16 exactly, while 16 needs 17 bytes and goes on to 32. A blockSize of zero or less gives
// just length + 1, so 3 returns 4.
TEST(DStringBuild, PadToMultipleCountsTheTextItsNulAndThePad) {
  struct Case {
    int length, blockSize, result;
  } cases[] = {{3, 16, 16}, {15, 16, 16}, {16, 16, 32}, {0, 16, 16},
               {7, 8, 8},   {3, 0, 4},    {3, -8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.blockSize));
    DString s;
    s.Fill('t', c.length);
    uint32_t capacityBefore = s.Capacity();
    EXPECT_EQ(s.PadToMultiple('\x55', c.blockSize), c.result);
    EXPECT_EQ(s.Length(), c.length);
    if (c.blockSize <= 0) {
      EXPECT_EQ(s.Capacity(), capacityBefore);
      continue;
    }
    // The pad starts after the text's own NUL and stops before result: for 3 and 16 it is bytes 4
    // to 15, for 15 and 16 it is empty. One more NUL follows at index result, outside the returned
    // size, so the block holds at least result + 1 bytes.
    for (int i = c.length + 1; i < c.result; ++i) EXPECT_EQ(s.Text()[i], '\x55') << i;
    EXPECT_EQ(s.Text()[c.result], '\0');
  }
}

TEST(DStringBuild, FillAssignAndAppendVariants) {
  DString filled;
  filled.Fill('7', 3);
  EXPECT_STREQ(filled.Text(), "777");
  EXPECT_EQ(filled.Capacity(), 18u);
  filled.Fill('7', 0);
  EXPECT_STREQ(filled.Text(), "");
  filled.Fill('7', -1);
  EXPECT_STREQ(filled.Text(), "");

  DString target = Tagged("old", 65001);
  target.AssignTextOf(Tagged("new", 1252));
  EXPECT_STREQ(target.Text(), "new");
  EXPECT_EQ(target.CodePage(), 65001);
  target.AssignTextOf(DString());
  EXPECT_STREQ(target.Text(), "");

  DString n;
  n.AssignN("abcdef", 3);
  EXPECT_STREQ(n.Text(), "abc");
  // The source ends before the count does, so the remaining bytes are zeroed: indexes 2 and 3 are
  // the fill and 4 is the terminator.
  n.AssignN("ab", 4);
  EXPECT_STREQ(n.Text(), "ab");
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(n.Text()[i], '\0');
  n.AssignN("ab", -1);  // a negative count empties
  EXPECT_STREQ(n.Text(), "");

  DString none;
  // AppendString does nothing when its argument has no block, while Append first gives an empty
  // target the source's tag and so creates a block.
  none.AppendString(DString());
  EXPECT_FALSE(none.HasStorage());
  none.Append(DString());
  EXPECT_TRUE(none.HasStorage());
  EXPECT_EQ(none.CodePage(), 65001);

  DString empty;
  // AppendTextOf takes the text alone, so the empty target keeps the default tag; AppendString
  // also hands its tag to an empty target.
  empty.AppendTextOf(Tagged("x", 1252));
  EXPECT_EQ(empty.CodePage(), 65001);
  DString taker;
  taker.AppendString(Tagged("x", 1252));
  EXPECT_EQ(taker.CodePage(), 1252);

  DString copy(Tagged("text", 1252), DString::TextOnly{});
  EXPECT_STREQ(copy.Text(), "text");
  EXPECT_EQ(copy.CodePage(), 65001);
  EXPECT_EQ(copy.Capacity(), 19u);
  EXPECT_FALSE(DString(DString(""), DString::TextOnly{}).HasStorage());

  DString chars;
  chars.AppendChar(static_cast<unsigned char>(0xE9)).AppendChar('!');
  EXPECT_STREQ(chars.Text(), "\xE9!");

  unsigned char buffer[6] = {1, 2, 3, 4, 5, 6};
  FillBytes(buffer, 3, 0xAB);
  ZeroBytes(buffer + 3, 2);
  FillBytes(buffer, -1, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6),
            std::string("\xAB\xAB\xAB\0\0\x06", 6));
}

TEST(DStringBuild, Utf16TextIsConvertedIntoTheStringsOwnCodePage) {
  DString fromWide(u"A\u00F1o");
  EXPECT_STREQ(fromWide.Text(), "A\xC3\xB1o");
  EXPECT_EQ(fromWide.CodePage(), 65001);
  EXPECT_FALSE(DString(static_cast<const char16_t*>(nullptr)).HasStorage());
  EXPECT_FALSE(DString(u"").HasStorage());

  DString western = Tagged("old", 1252);
  western.AssignWide(u"caf\u00E9");
  EXPECT_STREQ(western.Text(), "caf\xE9");
  EXPECT_EQ(western.CodePage(), 1252);
  // Appended UTF-16 text comes in the string's own code page, not in the default one.
  western.AppendWide(u" \u00E0 la carte");
  EXPECT_STREQ(western.Text(), "caf\xE9 \xE0 la carte");
  EXPECT_EQ(western.CodePage(), 1252);
  western.AppendWide(nullptr);
  EXPECT_STREQ(western.Text(), "caf\xE9 \xE0 la carte");
  western.AssignWide(nullptr);
  EXPECT_STREQ(western.Text(), "");
  EXPECT_EQ(western.CodePage(), 1252);

  DString none;
  // Assigning an empty text still creates a block, unlike constructing from one above.
  none.AssignWide(u"");
  EXPECT_TRUE(none.HasStorage());
  EXPECT_STREQ(none.Text(), "");
  DString appended;
  appended.AppendWide(u"\u20AC");
  EXPECT_STREQ(appended.Text(), "\xE2\x82\xAC");
  EXPECT_EQ(appended.CodePage(), 65001);
}

TEST(DStringBuild, WriteBytesAtLaysRawBytesWithoutMovingTheNul) {
  DString s("ab");
  s.WriteBytesAt(4, "\x01\x00\x03\x04", 4);
  EXPECT_EQ(s.Length(), 2);
  EXPECT_EQ(std::string(s.Text() + 4, 4), std::string("\x01\x00\x03\x04", 4));

  // Bytes over the NUL with nothing after them that ends the text: the text ends right after.
  DString covered;
  covered.Reserve(4, false);
  // By the rule in Model, Reserve(4, false) gives exactly 4 bytes, which these four fill with no
  // room for a terminator. Length staying below Capacity shows that the write also made room for a
  // NUL.
  covered.WriteBytesAt(0, "wxyz", 4);
  EXPECT_STREQ(covered.Text(), "wxyz");
  EXPECT_LT(static_cast<uint32_t>(covered.Length()), covered.Capacity());

  EXPECT_THROW(s.WriteBytesAt(-1, "x", 1), char*);
  s.WriteBytesAt(-1, "x", 0);  // nothing to write: nothing happens

  DString self("0123456789");
  // Source bytes 0 to 9 overlap target bytes 8 to 17. The 8 and 9 have to be read before they are
  // overwritten, or the result would end in 01.
  self.WriteBytesAt(8, self.Text(), 10);
  EXPECT_STREQ(self.Text(), "012345670123456789");
}

TEST(DStringBuild, ArgumentsInsideTheStringAreReadBeforeTheBlockMoves) {
  DString s("abcdefgh");
  s.AppendString(s);
  EXPECT_STREQ(s.Text(), "abcdefghabcdefgh");
  s.AppendTextOf(s);
  EXPECT_EQ(std::string(s.Text()), std::string("abcdefghabcdefgh") + "abcdefghabcdefgh");
  DString t("0123456789");
  t.AssignN(t.Text() + 1, 40);  // grows while reading its own text
  EXPECT_STREQ(t.Text(), "123456789");
  t.AssignN(t.Text() + 2, 3);  // overlapping copy inside the block
  EXPECT_STREQ(t.Text(), "345");
  t.AssignTextOf(t);
  EXPECT_STREQ(t.Text(), "345");
}

// The growth rule, written independently of the string, for the differential below.
struct Model {
  std::string text;
  bool block = false;
  uint32_t capacity = 0;
  int32_t tag = 65001;

  // A first block gets n bytes exactly, or n + 15 with slack, even for n = 0, and starts with the
  // default tag. A later call grows the block only when it is too small: to exactly n, or with
  // slack to 3 * need / 2 + 11 in whole numbers, so n = 17 gives need 19 and 28 + 11 = 39 bytes.
  // The block never shrinks, and a negative n changes nothing.
  void Reserve(int64_t n, bool slack) {
    if (n < 0) return;
    int64_t need = n + (slack ? 2 : 0);
    if (!block) {
      block = true;
      capacity = static_cast<uint32_t>(need + (slack ? 13 : 0));
      tag = 65001;
    } else if (capacity < need) {
      capacity = static_cast<uint32_t>(slack ? 3 * need / 2 + 11 : need);
    }
  }
  void SetCodePage(int32_t cp) {
    // A string needs a block to hold a tag, so one without a block first gets 1 + 2 + 13 = 16
    // bytes. The tag has to be set after Reserve, which resets it to 65001 for a new block.
    if (!block) Reserve(1, true);
    tag = cp;
  }
  bool Empty() const { return text.empty(); }
  int64_t Length() const { return static_cast<int64_t>(text.size()); }
};

TEST(DStringBuild, RandomAssignAppendInsertSequencesMatchAStdStringModel) {
  std::mt19937 random(20261222);
  constexpr int kStrings = 4;
  DString strings[kStrings];
  Model models[kStrings];
  const int32_t tags[] = {65001, 1252, 1253, 1255};
  auto randomText = [&]() {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    return text;
  };
  for (int step = 0; step < 20000; ++step) {
    int target = static_cast<int>(random() % kStrings);
    int source = static_cast<int>(random() % kStrings);  // often the target itself
    DString& s = strings[target];
    Model& m = models[target];
    const DString& o = strings[source];
    // A copy, because source may equal target: the expected result must come from the source as it
    // was before m changes.
    const Model om = models[source];
    std::string text = randomText();
    int op = static_cast<int>(random() % 12);
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
    switch (op) {
      case 0:
        s.AssignText(text.c_str());
        if (!text.empty()) m.Reserve(static_cast<int64_t>(text.size()) + 1, false);
        m.text = text;
        break;
      case 1:
        s.AppendText(text.c_str());
        // Appending reserves even for an empty text, so it can create a block. The length leaves
        // out the NUL, which fits in the 2 slack bytes.
        m.Reserve(m.Length() + static_cast<int64_t>(text.size()), true);
        m.text += text;
        break;
      case 2: {
        // A text from inside a string (possibly the target).
        int32_t from = o.Length() == 0
                           ? 0
                           : static_cast<int32_t>(random() % static_cast<uint32_t>(o.Length()));
        std::string piece = om.text.substr(static_cast<size_t>(from));
        s.AppendText(o.Text() + from);
        m.Reserve(m.Length() + static_cast<int64_t>(piece.size()), true);
        m.text += piece;
        break;
      }
      case 3:
        s.AppendChar(text.empty() ? '\0' : text[0]);
        m.Reserve(m.Length() + 2, true);
        if (!text.empty()) m.text += text[0];
        break;
      case 4:
        // The tag comes first and creates a missing block of 16 bytes, which changes the later
        // size: appending 20 letters then needs 22 and grows to 33 + 11 = 44, where a first block
        // would have been 35.
        if (m.Empty()) m.SetCodePage(om.tag);
        s.Append(o);
        m.Reserve(m.Length() + om.Length(), true);
        m.text += om.text;
        break;
      case 5:
        s.AppendString(o);
        if (om.block) {
          if (m.Empty()) m.SetCodePage(om.tag);
          m.Reserve(m.Length() + om.Length(), true);
          m.text += om.text;
        }
        break;
      case 6:
        s.AppendTextOf(o);
        m.Reserve(m.Length() + om.Length(), true);
        m.text += om.text;
        break;
      case 7:
        s.AssignTextOf(o);
        if (!om.Empty())
          m.Reserve(om.Length() + 1, false), m.text = om.text;
        else
          m.text.clear();
        break;
      case 8:
        s.Assign(o);
        // Assigning a string to itself must not even create a block. Otherwise the tag is set
        // last, because a first Reserve resets it; with an empty source SetCodePage also creates a
        // missing block.
        if (&s != &o) {
          if (!om.Empty()) m.Reserve(om.Length() + 1, false);
          m.text = om.text;
          m.SetCodePage(om.tag);
        }
        break;
      case 9: {
        int32_t n = static_cast<int32_t>(random() % 30);
        int32_t from = o.Length() == 0
                           ? 0
                           : static_cast<int32_t>(random() % static_cast<uint32_t>(o.Length()));
        std::string expected =
            om.text.substr(static_cast<size_t>(from)).substr(0, static_cast<size_t>(n));
        s.AssignN(o.Text() + from, n);
        // The size follows the count asked for, not the characters found, since a short source is
        // filled up with zeros.
        m.Reserve(n, true);
        m.text = expected;
        break;
      }
      case 11: {
        // Inserting a piece of another string (often this one) anywhere, or just past the end.
        int32_t pos = static_cast<int32_t>(random() % static_cast<uint32_t>(s.Length() + 2));
        int32_t from = o.Length() == 0
                           ? 0
                           : static_cast<int32_t>(random() % static_cast<uint32_t>(o.Length()));
        std::string piece = om.text.substr(static_cast<size_t>(from));
        s.Insert(o.Text() + from, pos);
        if (pos <= m.Length() && !piece.empty()) {
          m.Reserve(m.Length() + static_cast<int64_t>(piece.size()), true);
          m.text.insert(static_cast<size_t>(pos), piece);
        }
        break;
      }
      case 10: {
        int32_t cp = tags[random() % 4];
        s.SetCodePage(cp);
        m.SetCodePage(cp);
        break;
      }
    }
    ASSERT_EQ(std::string(s.Text()), m.text);
    ASSERT_EQ(s.Length(), m.Length());
    ASSERT_EQ(s.HasStorage(), m.block);
    ASSERT_EQ(s.Capacity(), m.capacity);
    ASSERT_EQ(s.CodePage(), m.tag);
    // Strings appended to themselves double, so a regular reset keeps lengths small and lets first
    // blocks be made again.
    if (step % 500 == 0) {
      for (int i = 0; i < kStrings; ++i) strings[i].Free(), models[i] = Model();
    }
  }
}

}  // namespace
