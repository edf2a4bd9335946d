// Tests of DString editing: random edit sequences against std::string, trimming, replacement.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <random>
#include <string>

#include "strings/dstring.h"

namespace {

// Applies the same edits to a DString and to a std::string model and compares text, result and
// code page after each step. Random sequences find errors that depend on what earlier edits left
// in the block; tables then pin the boundaries, return values and the text left behind by calls
// that report failure. ICU serves as an independent judge of whether shortened UTF-8 is still well
// formed.
bool IsWord(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The replacement rule written out on a std::string: each search runs over the text as edited so
// far and resumes right after the inserted replacement.
int32_t ModelReplace(std::string& text, const std::string& find, const std::string& with,
                     bool wholeWord) {
  // An empty needle would match everywhere without advancing. Replacing a text with itself counts
  // as no replacement, as in DString::Replace.
  if (find.empty() || find == with) return 0;
  int32_t count = 0;
  size_t from = 0;
  for (;;) {
    size_t p = text.find(find, from);
    // A match with a word character on either side is passed over by one byte rather than by its
    // length, so an overlapping match can still be found.
    while (p != std::string::npos && wholeWord &&
           ((p > 0 && IsWord(text[p - 1])) ||
            (p + find.size() < text.size() && IsWord(text[p + find.size()])))) {
      p = text.find(find, p + 1);
    }
    if (p == std::string::npos) return count;
    text.replace(p, find.size(), with);
    ++count;
    // Skipping the inserted text keeps a replacement that contains the needle from being replaced
    // again: "ab" to "abab" would otherwise never end.
    from = p + with.size();
  }
}

// ICU refuses ill-formed UTF-8 (stray, missing or overlong continuation bytes, surrogates).
bool IsWellFormedUtf8(const std::string& text) {
  // With no buffer and capacity 0, ICU only measures. Well-formed text that is not empty then ends
  // in the overflow status, which therefore counts as success; ill-formed text gives another
  // error.
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR;
}

TEST(DStringEdit, RandomEditSequencesMatchStdString) {
  std::mt19937 rng(42);
  auto pick = [&rng](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
  };
  auto piece = [&]() {
    // The pieces share letters and overlap, so that replacements often match. The empty one
    // exercises edits that must change nothing.
    static const char* kPieces[] = {"", "a", "ab", "b a", "_", "aab", " "};
    return std::string(kPieces[pick(0, 6)]);
  };
  for (int run = 0; run < 300; ++run) {
    DString s;
    // Not the default code page, so an edit that rebuilt the string and dropped its tag would show
    // at the end of the step.
    s.SetCodePage(1252);
    std::string model;
    for (int step = 0; step < 40; ++step) {
      auto length = static_cast<int32_t>(model.size());
      // One past the end is included to test the ignored position. Negative positions are left out
      // because they throw; the table below checks them.
      int32_t pos = pick(0, length + 1);
      int32_t count = pick(-1, 4);
      std::string text = piece();
      std::string with = piece();
      bool wholeWord = pick(0, 1) == 1;
      int op = pick(0, 5);
      // The message is built before the edit, so it shows the text the failing step started from.
      SCOPED_TRACE("\"" + model + "\" op " + std::to_string(op) + " pos " + std::to_string(pos) +
                   " count " + std::to_string(count) + " text \"" + text + "\" with \"" + with +
                   "\"");
      switch (op) {
        case 0:
          s.Insert(text.c_str(), pos);
          // DString ignores a position past the end, where std::string::insert would throw, so the
          // model has to test it first.
          if (pos <= length) model.insert(static_cast<size_t>(pos), text);
          break;
        case 1:
          s.Delete(pos, count);
          // erase cuts the count to the bytes that remain, which matches Delete when the range
          // runs over the end.
          if (count >= 0 && pos < length)
            model.erase(static_cast<size_t>(pos), static_cast<size_t>(count));
          break;
        case 2:
          s.DeleteLeft(count);
          if (count > 0) model.erase(0, static_cast<size_t>(count));
          break;
        case 3: {
          int32_t got = s.Replace(text.c_str(), with.c_str(), wholeWord);
          ASSERT_EQ(got, ModelReplace(model, text, with, wholeWord));
          break;
        }
        case 4: {
          // The string's own text as the argument: read before the block grows.
          std::string self = model.substr(std::min<size_t>(model.size(), 1));
          // Passes a pointer into the string's own block. For an empty text the offset is 0, so
          // that the pointer never goes past the terminator.
          s.Insert(s.Text() + std::min(length, 1), pos);
          if (pos <= length) model.insert(static_cast<size_t>(pos), self);
          break;
        }
        case 5:
          // The count drawn above serves as the last index here, and it is inclusive. For "abcd"
          // with 1 and 2 the model's end becomes 3 and the result is "acbd"; a negative or too
          // large index means the last byte.
          s.Reverse(pos, count);
          if (pos < length) {
            size_t end =
                count < 0 || count >= length ? model.size() : static_cast<size_t>(count) + 1;
            if (static_cast<size_t>(pos) < end)
              std::reverse(model.begin() + pos, model.begin() + static_cast<std::ptrdiff_t>(end));
          }
          break;
      }
      if (model.size() > 300) {  // keeps the self-inserting steps from doubling without end
        model.resize(300);
        // The largest growth in one step is threefold, as when "a" becomes "aab", so 300 bytes
        // reach 900 at most and 1000 covers the whole tail.
        s.Delete(300, 1000);
      }
      ASSERT_EQ(std::string(s.Text()), model);
      ASSERT_EQ(s.CodePage(), 1252);
    }
  }
}

TEST(DStringEdit, InsertDeleteSliceReverseTable) {
  auto edited = [](const char* text, auto edit) {
    DString s(text);
    edit(s);
    return std::string(s.Text());
  };
  // The rows sit on the boundaries: inserting at the length appends, and one further is ignored.
  // Delete(1, INT32_MAX) has to add position and count in 64 bits, since an int32_t sum would
  // overflow.
  struct Case {
    std::string got, want;
  } cases[] = {
      {edited("abcd", [](DString& s) { s.Insert("XY", 2); }), "abXYcd"},
      {edited("abcd", [](DString& s) { s.Insert("XY", 4); }), "abcdXY"},
      {edited("abcd", [](DString& s) { s.Insert("XY", 5); }), "abcd"},
      {edited("abcd", [](DString& s) { s.Insert(nullptr, 1); }), "abcd"},
      {edited("abcd", [](DString& s) { s.Delete(1, 2); }), "ad"},
      {edited("abcd", [](DString& s) { s.Delete(2, 5); }), "ab"},
      {edited("abcdef", [](DString& s) { s.Delete(3, -2); }), "abcdef"},
      {edited("abcd", [](DString& s) { s.Delete(9, 1); }), "abcd"},
      {edited("abcd", [](DString& s) { s.Delete(1, INT32_MAX); }), "a"},
      {edited("abcd", [](DString& s) { s.DeleteLeft(-1); }), "abcd"},
      {edited("abcd", [](DString& s) { s.DeleteLeft(9); }), ""},
      {DString("abcd").Slice(1, 2).Text(), "bc"},
      {DString("abcd").Slice(1, -1).Text(), "bcd"},
      {DString("abcd").Slice(2, 1).Text(), ""},
      {DString("abcd").Slice(2, 99).Text(), "cd"},
      {DString("abcd").Slice(-1, 2).Text(), ""},
      {DString("abcd").Slice(4, 9).Text(), ""},
      {edited("abcd", [](DString& s) { s.Reverse(0, -1); }), "dcba"},
      {edited("abcd", [](DString& s) { s.Reverse(1, 2); }), "acbd"},
      {edited("abcd", [](DString& s) { s.Reverse(2, 99); }), "abdc"},
      {edited("abcd", [](DString& s) { s.Reverse(-2, 3); }), "abcd"},
      {edited("abcd", [](DString& s) { s.Reverse(7, 9); }), "abcd"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
  DString s("abc");
  // A negative position raises its error through At before any byte is moved, so the text is
  // intact afterwards.
  EXPECT_THROW(s.Insert("x", -1), char*);
  EXPECT_THROW(s.Delete(-1, 1), char*);
  EXPECT_STREQ(s.Text(), "abc");
}

TEST(DStringEdit, EditsKeepTheStringsOwnCodePage) {
  DString s("\xE9t\xE9");
  s.SetCodePage(1252);
  s.Insert("x", 0);
  s.Delete(0, 1);
  // Replace builds a new text and assigns it, so unlike the edits that only move bytes, it depends
  // on the assignment to keep the tag.
  s.Replace("\xE9", "e", false);
  EXPECT_STREQ(s.Text(), "ete");
  EXPECT_EQ(s.CodePage(), 1252);
  EXPECT_EQ(s.Slice(0, 1).CodePage(), 1252);
  s.RemoveChar('e');
  EXPECT_EQ(s.CodePage(), 1252);
}

TEST(DStringEdit, ByteAccess) {
  DString s("a\xE9");
  // Bytes come back signed, so 0xE9 reads as -23. A position outside the text gives 0.
  EXPECT_EQ(s.ByteAt(1), static_cast<int8_t>(0xE9));
  EXPECT_EQ(s.ByteAt(2), 0);
  EXPECT_EQ(s.ByteAt(-1), 0);
  EXPECT_EQ(DString().ByteAt(0), 0);
  EXPECT_EQ(s.LastByte(), static_cast<int8_t>(0xE9));
  EXPECT_EQ(DString().LastByte(), 0);
  *s.LastBytePtr() = 'b';
  EXPECT_STREQ(s.Text(), "ab");
  DString empty;
  // An empty string first gets a block, so the caller receives a valid pointer to the terminator
  // rather than null.
  char* last = empty.LastBytePtr();
  EXPECT_EQ(last, empty.Text());
  EXPECT_EQ(*last, '\0');
}

TEST(DStringEdit, TrimmingAndCollapsing) {
  auto edited = [](const char* text, void (DString::*edit)()) {
    DString s(text);
    (s.*edit)();
    return std::string(s.Text());
  };
  // The sets differ: TrimSpaces removes blanks only, so a tab shields the blanks behind it, while
  // Trim takes both. Trimming stops at the first other byte, which keeps the break inside
  // "a\r\nb".
  struct Case {
    const char* text;
    void (DString::*edit)();
    const char* want;
  } cases[] = {
      {"  ab ", &DString::TrimSpaces, "ab"},
      {"   ", &DString::TrimSpaces, ""},
      {"\tab\t ", &DString::TrimSpaces, "\tab\t"},
      {" \tab\t ", &DString::Trim, "ab"},
      {" \t ", &DString::Trim, ""},
      {" \tab\t ", &DString::TrimLeft, "ab\t "},
      {"\t\t", &DString::TrimLeft, ""},
      {"\r\n\nab\r\n", &DString::TrimLineBreaks, "ab"},
      {"\n\r", &DString::TrimLineBreaks, ""},
      {"a\r\nb", &DString::TrimLineBreaks, "a\r\nb"},
      {"a   b  ", &DString::CollapseSpaces, "a b "},
      {" a b ", &DString::CollapseSpaces, " a b "},
  };
  for (const Case& c : cases) EXPECT_EQ(edited(c.text, c.edit), c.want) << c.text;
  // TrimSpaces asks for a buffer before it looks at the text and so gives an empty string storage;
  // Trim returns early and does not.
  DString none;
  none.TrimSpaces();
  EXPECT_TRUE(none.HasStorage());
  DString untouched;
  untouched.Trim();
  EXPECT_FALSE(untouched.HasStorage());
}

TEST(DStringEdit, RemovalAndReplacement) {
  DString s("a&b&c");
  // Only the first '&' goes.
  EXPECT_STREQ(s.RemoveAmpersand(), "ab&c");
  EXPECT_FALSE(s.RemoveChar('x'));
  // NUL is never removed, but the two calls report it differently: RemoveChar found nothing, while
  // RemoveAllChar sees an empty set and succeeds.
  EXPECT_FALSE(s.RemoveChar('\0'));
  EXPECT_TRUE(s.RemoveAllChar('\0'));
  EXPECT_STREQ(s.Text(), "ab&c");
  DString t("a,b;,c;");
  EXPECT_TRUE(t.RemoveChars(",;"));
  EXPECT_STREQ(t.Text(), "abc");
  EXPECT_TRUE(t.RemoveAllChar('b'));
  EXPECT_STREQ(t.Text(), "ac");

  DString banana("banana");
  EXPECT_EQ(banana.ReplaceChar('a', 'b'), 3);
  EXPECT_STREQ(banana.Text(), "bbnbnb");
  EXPECT_EQ(banana.ReplaceChar('b', 'b'), 0);
  // Both 'n' are counted although the first NUL already ends the text, because the length is
  // measured before the loop.
  EXPECT_EQ(banana.ReplaceChar('n', '\0'), 2);
  EXPECT_STREQ(banana.Text(), "bb");
  DString none;
  EXPECT_EQ(none.ReplaceChar('\0', 'x'), 0);
  EXPECT_FALSE(none.HasStorage());

  DString xaby("xaby");
  EXPECT_EQ(xaby.Replace("ab", "abab", false), 1);
  EXPECT_STREQ(xaby.Text(), "xababy");
  DString cab("cab ab");
  // The match at 1 follows the word character 'c' and is skipped; the one at 4 stands alone.
  EXPECT_EQ(cab.Replace("ab", "X", true), 1);
  EXPECT_STREQ(cab.Text(), "cab X");
  // After a replacement, the byte before the next match is the replacement's last byte.
  DString dashes("--");
  EXPECT_EQ(dashes.Replace("-", "z", true), 1);
  EXPECT_STREQ(dashes.Text(), "z-");
  DString self("abab");
  // Needle "ab" and replacement "b" both lie in the text being edited, so they must be copied
  // before it changes.
  EXPECT_EQ(self.Replace(self.Text() + 2, self.Text() + 3, false), 2);
  EXPECT_STREQ(self.Text(), "bb");
  EXPECT_EQ(self.Replace(nullptr, "x", false), 0);
  EXPECT_EQ(self.Replace("b", nullptr, false), 2);
  EXPECT_STREQ(self.Text(), "");
}

TEST(DStringEdit, DropLastCharStepsOverWholeUtf8Characters) {
  // The same bytes are cut differently by tag: 65001 steps back over continuation bytes to the
  // lead byte, while 1252 drops one byte and leaves \xC3.
  struct Case {
    const char* text;
    int32_t codePage;
    const char* want;
  } cases[] = {
      {"a\xC3\xA9", 65001, "a"},
      {"a\xC3\xA9", 1252, "a\xC3"},
      {"\xC3\xA9", 65001, ""},
      {"\xE2\x82\xAC", 65001, ""},
      {"x\xF0\x9F\x98\x80", 65001, "x"},
      {"ab", 65001, "a"},
      {"", 65001, ""},
  };
  // Proves that the check can fail at all: it has to reject the lone lead byte that a wrong cut
  // would leave.
  ASSERT_FALSE(IsWellFormedUtf8("a\xC3"));
  for (const Case& c : cases) {
    DString s(c.text);
    s.SetCodePage(c.codePage);
    s.DropLastChar();
    EXPECT_STREQ(s.Text(), c.want) << c.text;
    if (c.codePage == 65001) {
      EXPECT_TRUE(IsWellFormedUtf8(s.Text())) << c.text;
    }
  }
}

TEST(DStringEdit, EnclosingCharacters) {
  // StripParentheses cuts at the last ')' and StripBrackets at the first ']', so "(a)(b)" leaves
  // "a)(b" but "[a][b]" leaves "a". The closing character is cut before the opening one is tested,
  // so a false result can still shorten the text, as "x(a)" shows.
  struct Case {
    const char* text;
    bool (DString::*strip)();
    bool want;
    const char* left;
  } cases[] = {
      {"(a)(b)", &DString::StripParentheses, true, "a)(b"},
      {"(a", &DString::StripParentheses, false, "(a"},
      {")a", &DString::StripParentheses, false, ")a"},
      {"x(a)", &DString::StripParentheses, false, "x(a"},
      {"", &DString::StripParentheses, false, ""},
      {"[a][b]", &DString::StripBrackets, true, "a"},
      {"a]", &DString::StripBrackets, false, "a"},
      {"  <a>  ", &DString::StripAngleBrackets, true, "a"},
      {"a>", &DString::StripAngleBrackets, false, "a"},
      {"<a", &DString::StripAngleBrackets, false, "<a"},
      {"   ", &DString::StripAngleBrackets, false, ""},
  };
  for (const Case& c : cases) {
    DString s(c.text);
    EXPECT_EQ((s.*c.strip)(), c.want) << c.text;
    EXPECT_STREQ(s.Text(), c.left) << c.text;
  }
  DString quoted("\"x\"");
  // A NUL argument stands for the double quote.
  EXPECT_TRUE(quoted.Unquote('\0'));
  EXPECT_STREQ(quoted.Text(), "x");
  DString half("x\"");
  EXPECT_FALSE(half.Unquote('\0'));
  EXPECT_STREQ(half.Text(), "x");
  DString single(" 'y' ");
  EXPECT_TRUE(single.Unquote('\''));
  EXPECT_STREQ(single.Text(), "y");
  // One quote cannot be both the opening and the closing one, so at least two bytes are needed.
  DString lone("\"");
  EXPECT_FALSE(lone.Unquote('\0'));
  EXPECT_TRUE(DString("[a]").IsBracketed());
  // Brackets with nothing between them do not count; the text must have at least three bytes.
  EXPECT_FALSE(DString("[]").IsBracketed());
  EXPECT_FALSE(DString("[a").IsBracketed());
  // A leading '&' is passed over and the letter behind it is raised.
  DString file("&file");
  file.CapitalizeFirst();
  EXPECT_STREQ(file.Text(), "&File");
  // Only ASCII letters are raised, so a first byte of 0xE9 stays as it is.
  DString word("\xE9t\xE9");
  word.CapitalizeFirst();
  EXPECT_STREQ(word.Text(), "\xE9t\xE9");
}

}  // namespace
