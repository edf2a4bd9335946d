// Tests of DString comparison and search against the C library, std::string and brute force.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "strings/dstring.h"

namespace {

// Runs DString's comparisons and searches beside a second way of getting the same answer, and
// fails where the two differ. Seeded random texts go both to the string and to strcmp,
// std::string::find, memmem and the like, while short texts over a five-byte alphabet are listed
// in full and checked by plain scans. DString answers comparisons with -1, 0 or 1 and a missing
// match with -1, so library results are first brought to that form. Empty and null sides have
// rules of their own, so fixed tables hold them and the random comparisons skip them.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

// Texts over a small alphabet that holds both cases, a word separator and bytes >= 0x80, so that
// random texts often share prefixes and contain matches.
std::string RandomText(std::mt19937& rng, size_t maxLength) {
  // A char array without a terminator, so sizeof is the number of letters, 9, and the index drawn
  // below stays in 0..8. No letter is NUL, so c_str() hands over the whole text.
  static constexpr char kAlphabet[] = {'a', 'b', 'A', 'B', ' ', '_', '\x80', '\xE9', '\xFF'};
  size_t length = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kAlphabet[std::uniform_int_distribution<size_t>(0, sizeof kAlphabet - 1)(rng)];
  }
  return text;
}

// Every text of length 0..maxLength over `alphabet`.
void ForEveryText(const std::string& alphabet, size_t maxLength,
                  const std::function<void(const std::string&)>& visit) {
  // Holds the texts of the current length, starting with the one empty text. With 5 letters and
  // maxLength 6 the visits add up to 1 + 5 + 25 + ... + 15625 = 19531.
  std::vector<std::string> level{""};
  for (size_t length = 0; length <= maxLength; ++length) {
    std::vector<std::string> next;
    for (const std::string& text : level) {
      visit(text);
      // The last level is visited but not extended; otherwise 5^7 = 78125 further strings would be
      // built and never used.
      if (length < maxLength) {
        for (char c : alphabet) next.push_back(text + c);
      }
    }
    level = std::move(next);
  }
}

// Folds a-z only and leaves bytes >= 0x80 alone. Applied to the text and searched with an
// upper-case needle, it is the model for FindEx with its fourth argument set.
std::string AsciiUpperCopy(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The cast matters because isalnum is undefined for negative values other than EOF, which a signed
// char such as '\xE9' would give.
bool IsWord(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

TEST(DStringCompare, EmptySidesOrderAsFixed) {
  DString none;
  DString empty;
  // There are two kinds of empty string here: `none` has no block, while this one has a block and
  // no text. The rows check both.
  empty.Reserve(4, false);
  DString a("a");
  // The results are not uniform: an empty string against "" gives 0 from Compare but 1 from
  // CompareN, and CompareN with n = -1 takes the length of the argument, so "abcdef" equals "abc".
  struct Case {
    const char* name;
    int32_t got;
    int32_t want;
  } cases[] = {
      {"empty vs a", none.Compare("a"), -1},
      {"a vs null", a.Compare(nullptr), 1},
      {"a vs empty", a.Compare(""), 1},
      {"empty vs empty", none.Compare(""), 0},
      {"block vs null", empty.Compare(nullptr), 0},
      {"N abcdef/abc", DString("abcdef").CompareN("abc", -1), 0},
      {"N abc/empty", DString("abc").CompareN("", -1), 0},
      {"N empty/null", none.CompareN(nullptr, 3), 0},
      {"N a/null", a.CompareN(nullptr, 3), 1},
      {"N empty/empty", none.CompareN("", -1), 1},
      {"N empty/a", empty.CompareN("a", 1), 1},
      {"N ab/ac 1", DString("ab").CompareN("ac", 1), 0},
      {"N ab/ac 2", DString("ab").CompareN("ac", 2), -1},
      {"NoCase Hello/hELLO", DString("Hello").CompareNoCase("hELLO"), 0},
      {"NoCase empty/x", none.CompareNoCase("x"), 1},
      {"NoCase empty/empty", none.CompareNoCase(""), 0},
      {"NoCase empty/null", none.CompareNoCase(nullptr), 0},
      {"NoCase a/null", a.CompareNoCase(nullptr), 1},
      // Letters fold to lower case, so '_' (0x5F) sorts before 'a' and after 'A'.
      {"NoCase _/A", DString("_").CompareNoCase("A"), -1},
      {"high bytes unsigned", DString("\xE9").Compare("e"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_TRUE(DString("ab").Equals(DString("ab")));
  EXPECT_TRUE(DString("ab").Less("b"));
  EXPECT_TRUE(DString("b").Greater(DString("ab")));
}

TEST(DStringCompare, WideTextIsConvertedIntoTheStringsCodePage) {
  // These bytes and the wide text differ only in the case of the ASCII letter t, so the first
  // comparison gives 0. In the second, U+00E8 becomes 0xE8, below the string's 0xE9, which gives
  // 1.
  DString western("\xC9t\xE9");
  western.SetCodePage(1252);
  EXPECT_EQ(western.CompareNoCaseWide(u"\u00C9T\u00E9"), 0);
  EXPECT_EQ(western.CompareNoCaseWide(u"\u00C9T\u00E8"), 1);
  // No code page is set here, so the wide text has to be converted into the default one, whose
  // bytes must match this UTF-8 spelling.
  DString utf8("\xC3\x89t\xC3\xA9");
  EXPECT_EQ(utf8.CompareNoCaseWide(u"\u00C9T\u00E9"), 0);
  EXPECT_EQ(utf8.CompareNoCaseWide(nullptr), 1);
  EXPECT_EQ(DString().CompareNoCaseWide(u""), 0);
}

TEST(DStringCompare, AgreesWithTheCLibraryOnRandomTexts) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 20000; ++round) {
    std::string a = RandomText(rng, 6);
    std::string b = RandomText(rng, 6);
    // The table of fixed results covers empty sides. strncmp would disagree there: it calls two
    // empty texts equal, where CompareN gives 1.
    if (a.empty() || b.empty()) continue;
    // Texts have at most 6 bytes, so 7 reaches past both ends, 0 compares nothing and -1 stands
    // for the length of b.
    int32_t n = std::uniform_int_distribution<int32_t>(-1, 7)(rng);
    DString s(a.c_str());
    SCOPED_TRACE(a + " | " + b);
    // strcmp promises only the sign of its result, not its size, so the value is reduced before it
    // is compared.
    ASSERT_EQ(s.Compare(b.c_str()), Sign(std::strcmp(a.c_str(), b.c_str())));
    size_t count = n < 0 ? b.size() : static_cast<size_t>(n);
    ASSERT_EQ(s.CompareN(b.c_str(), n), Sign(std::strncmp(a.c_str(), b.c_str(), count)));
    // The test runs in the C locale, where strcasecmp folds the ASCII letters only.
    ASSERT_EQ(s.CompareNoCase(b.c_str()), Sign(strcasecmp(a.c_str(), b.c_str())));
  }
}

TEST(DStringSearch, AgreesWithStdStringAndTheCLibraryOnRandomTexts) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text = RandomText(rng, 24);
    std::string needle = RandomText(rng, 3);
    // std::string finds an empty needle in an empty text at 0, but a DString without storage
    // answers -1, so the two cannot be compared here.
    if (text.empty()) continue;
    DString s(text.c_str());
    int32_t length = s.Length();
    SCOPED_TRACE(text + " | " + needle);
    auto position = [](size_t p) { return p == std::string::npos ? -1 : static_cast<int32_t>(p); };
    ASSERT_EQ(s.Find(needle.c_str()), position(text.find(needle)));
    ASSERT_EQ(s.FindLast(needle.c_str()), position(text.rfind(needle)));
    // The upper bound is included: at start == length an empty needle is still found, at length,
    // and a longer one is not.
    int32_t start = std::uniform_int_distribution<int32_t>(0, length)(rng);
    ASSERT_EQ(s.FindEx(needle.c_str(), start, false, false, false),
              position(text.find(needle, static_cast<size_t>(start))));
    // FindEx folds the text but not the needle, so the needle is upper-cased for both sides of the
    // check.
    std::string upperNeedle = AsciiUpperCopy(needle);
    ASSERT_EQ(s.FindEx(upperNeedle.c_str(), start, false, true, false),
              position(AsciiUpperCopy(text).find(upperNeedle, static_cast<size_t>(start))));
    char c = needle.empty() ? 'a' : needle[0];
    ASSERT_EQ(s.FindCharFrom(start, c), position(text.find(c, static_cast<size_t>(start))));
    ASSERT_EQ(s.FindLastChar(c), position(text.rfind(c)));
    ASSERT_EQ(s.FindLastCharFrom(start, c), position(text.rfind(c, static_cast<size_t>(start))));
    ASSERT_EQ(s.CountChar(c), std::count(text.begin(), text.end(), c));
    // The byte searches look at the first n bytes only, and a match has to end within them. For
    // text "abA", needle "bA" and n = 2 the answer is -1, as from memmem.
    int32_t n = std::uniform_int_distribution<int32_t>(0, length)(rng);
    const void* byte = std::memchr(text.data(), c, static_cast<size_t>(n));
    ASSERT_EQ(s.FindByte(c, n), byte ? static_cast<const char*>(byte) - text.data() : -1);
    const void* bytes = memmem(text.data(), static_cast<size_t>(n), needle.data(), needle.size());
    ASSERT_EQ(s.FindBytes(needle.data(), static_cast<int32_t>(needle.size()), n),
              bytes ? static_cast<const char*>(bytes) - text.data() : -1);
  }
}

TEST(DStringSearch, LongTextsTakeTheWordAtATimeScreen) {
  // Matches at every offset of an eight-byte word, in either case, behind bytes that differ from
  // the needle's first byte only in bit 5 where that is not a case difference ('@' and '`').
  for (size_t offset = 0; offset < 40; ++offset) {
    // Offset 5 gives five '@', two '`' and then "xYz", so the match is at 7. The uneven padding
    // keeps the match position from simply following the offset.
    std::string text = std::string(offset, '@') + std::string(offset % 3, '`') + "xYz" + "@@";
    DString s(text.c_str());
    SCOPED_TRACE(offset);
    EXPECT_EQ(s.FindEx("XYZ", 0, false, true, false), static_cast<int32_t>(text.find("xYz")));
    // When offset is a multiple of 3 there is no '`' before the match, and npos narrows to -1, the
    // value FindEx gives. Folding '`' to '@' by mistake would lose the match in the other rounds.
    EXPECT_EQ(s.FindEx("@`", 0, false, true, false), static_cast<int32_t>(text.find("@`")));
    EXPECT_EQ(s.FindEx("xYz", 0, false, true, false), -1);  // the needle is not upper-cased
  }
  std::mt19937 rng(99);
  for (int round = 0; round < 5000; ++round) {
    std::string text = RandomText(rng, 120);
    std::string needle = AsciiUpperCopy(RandomText(rng, 4));
    if (text.empty()) continue;  // a string without storage finds nothing
    int32_t start =
        std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(text.size()))(rng);
    size_t want = AsciiUpperCopy(text).find(needle, static_cast<size_t>(start));
    ASSERT_EQ(DString(text.c_str()).FindEx(needle.c_str(), start, false, true, false),
              want == std::string::npos ? -1 : static_cast<int32_t>(want))
        << text << " | " << needle;
  }
}

TEST(DStringSearch, LongTextsAndStartsAtTheEnd) {
  // The exact search does not measure the text first, so starts are checked against it as well.
  for (size_t at : {0u, 16380u, 16382u, 16383u, 16384u, 32766u, 49151u, 49997u}) {
    std::string text(50000, 'a');
    text.replace(at, 3, "xyz");
    DString s(text.c_str());
    SCOPED_TRACE(at);
    EXPECT_EQ(s.Find("xyz"), static_cast<int32_t>(at));
    // Starting one byte after the only match must miss it. At 49997 this leaves just two bytes to
    // search.
    EXPECT_EQ(s.FindEx("xyz", static_cast<int32_t>(at) + 1, false, false, false), -1);
    EXPECT_EQ(s.FindEx("xy", static_cast<int32_t>(at), false, false, false),
              static_cast<int32_t>(at));
    // The first three bytes match and the fourth does not. At 49997 the fourth would be the
    // terminator, so the comparison has to stop there.
    EXPECT_EQ(s.Find("xyzq"), -1);
  }
  DString s(std::string(40000, 'b').c_str());
  // The end of the text is a valid start, but only an empty needle fits there; one byte further
  // even that is not found.
  EXPECT_EQ(s.FindEx("b", 40000, false, false, false), -1);
  EXPECT_EQ(s.FindEx("", 40000, false, false, false), 40000);
  EXPECT_EQ(s.FindEx("", 40001, false, false, false), -1);
}

TEST(DStringSearch, WholeWordAnyOfAndParensMatchBruteForceOnEveryShortText) {
  const std::string needles[] = {"a", "a_", "a(", ")"};
  int pairs = 0;
  // An ASSERT leaves only this lambda, so after a failure the walk goes on with the next text.
  ForEveryText("a _()", 6, [&](const std::string& text) {
    DString s(text.c_str());
    SCOPED_TRACE("\"" + text + "\"");
    for (const std::string& needle : needles) {
      int32_t want = -1;
      for (size_t p = 0; p + needle.size() <= text.size() && want < 0; ++p) {
        // The bytes around the match decide, whatever the needle's own edges are: ")" is not found
        // in "a)" because 'a' stands before it.
        bool before = p > 0 && IsWord(text[p - 1]);
        bool after = p + needle.size() < text.size() && IsWord(text[p + needle.size()]);
        if (text.compare(p, needle.size(), needle) == 0 && !before && !after) {
          want = static_cast<int32_t>(p);
        }
      }
      ASSERT_EQ(s.FindEx(needle.c_str(), 0, true, false, false), want) << needle;
    }
    // Runs one step past the valid range on both sides; -1, the length and the length + 1 must all
    // give -1.
    for (int32_t start = -1; start <= static_cast<int32_t>(text.size()) + 1; ++start) {
      int32_t want = -1;
      for (int32_t p = std::max(start, 0); p < static_cast<int32_t>(text.size()) && start >= 0;
           ++p) {
        if (text[static_cast<size_t>(p)] == ' ' || text[static_cast<size_t>(p)] == '(') {
          want = p;
          break;
        }
      }
      ASSERT_EQ(s.FindAnyFrom(start, " ("), want) << start;
    }
    // The model walks the groups from left to right as the contract describes.
    int32_t open = 99, close = 99;
    bool found = s.FindParens(open, close);
    int32_t last = -1;
    bool want = false;
    int32_t wantOpen = 99, wantClose = 99;
    // Each '(' found moves the search behind it, and a ')' counts only once no '(' is left. "()("
    // therefore fails, and "(a)(b)" gives 3 and 5. Without any '(' the open position stays -1.
    for (size_t from = 0;;) {
      size_t o = text.find('(', from);
      size_t c = text.find(')', from);
      if (o == std::string::npos && c == std::string::npos) break;
      if (o == std::string::npos) {
        want = true;
        wantOpen = last;
        wantClose = static_cast<int32_t>(c);
        break;
      }
      last = static_cast<int32_t>(o);
      from = o + 1;
    }
    ASSERT_EQ(found, want);
    ASSERT_EQ(open, wantOpen);
    ASSERT_EQ(close, wantClose);
    pairs += found && wantOpen >= 0 ? 1 : 0;
  });
  // Guards against a model and a string that agree only because neither finds anything.
  EXPECT_GT(pairs, 1000);
}

TEST(DStringSearch, EdgeCases) {
  DString abcab("abcab");
  EXPECT_EQ(abcab.FindLast("ab"), 3);
  EXPECT_EQ(abcab.FindLast("abcab"), 0);
  EXPECT_EQ(abcab.FindLast("x"), -1);
  EXPECT_EQ(abcab.FindLast("abcabc"), -1);
  // '0' is a word character, so "AB" does not end at a word boundary here.
  EXPECT_EQ(DString("AB0").FindEx("AB", 0, true, false, false), -1);
  EXPECT_EQ(DString("banana").FindLastChar('a'), 5);
  EXPECT_EQ(DString("banana").FindLastCharFrom(4, 'a'), 3);
  // A negative start is handed back as it is, while a start past the end is cut to the text, as
  // the next check shows.
  EXPECT_EQ(DString("banana").FindLastCharFrom(-3, 'a'), -3);
  EXPECT_EQ(DString("banana").FindLastCharFrom(99, 'b'), 0);
  EXPECT_EQ(DString("a;b,c").FindAnyFrom(0, ",;"), 1);
  EXPECT_EQ(DString("a;b,c").FindAnyFrom(0, ""), -1);
  // Searching forward for NUL finds the terminator, at the length. FindLastChar does not count it
  // in "x", yet gives 0 for a string without storage.
  EXPECT_EQ(DString("abc").FindCharFrom(0, '\0'), 3);

  DString none;
  EXPECT_EQ(none.Find(""), -1);
  EXPECT_EQ(none.FindLastChar('\0'), 0);
  EXPECT_EQ(none.FindLastChar('a'), -1);
  EXPECT_EQ(none.FindLastCharFrom(0, 'a'), -1);
  EXPECT_EQ(DString("x").FindLastChar('\0'), -1);
  // A null needle acts like an empty one and matches at 0, unlike the search in a string without
  // storage above.
  EXPECT_EQ(DString("abc").Find(nullptr), 0);
  EXPECT_EQ(DString("abc").FindEx("c", 4, false, false, false), -1);
  EXPECT_EQ(DString("abc").FindEx("a", -1, false, false, false), -1);
  EXPECT_EQ(DString("abc").FindCharFrom(-1, 'a'), -1);

  int32_t open = 7, close = 7;
  struct Parens {
    const char* text;
    bool found;
    int32_t open, close;
  } parens[] = {{"f(a(b)c)", true, 3, 5}, {"(a)(b)", true, 3, 5}, {"x)y", true, -1, 1}};
  for (const Parens& p : parens) {
    ASSERT_EQ(DString(p.text).FindParens(open, close), p.found) << p.text;
    EXPECT_EQ(open, p.open) << p.text;
    EXPECT_EQ(close, p.close) << p.text;
  }
  // The outputs keep what the last row, "x)y", left in them: the failed call does not write, so
  // open is still -1.
  EXPECT_FALSE(DString("a(b").FindParens(open, close));
  EXPECT_EQ(open, -1);
}

TEST(DStringSearch, ByteSearchesStayInsideTheBlock) {
  // These searches take a byte count and do not stop at NUL. The block holds a, b, three NULs and
  // z at index 5.
  DString s("ab");
  *s.At(5) = 'z';  // a byte after the NUL
  int32_t capacity = static_cast<int32_t>(s.Capacity());
  EXPECT_EQ(s.FindByte('z', 6), 5);
  EXPECT_EQ(s.FindByte('z', 5), -1);
  // A count far beyond the block must be cut to its capacity, or the search would read foreign
  // memory.
  EXPECT_EQ(s.FindByte('q', 1 << 30), -1);
  // The match fills bytes 2 to 5, so it needs n = 6.
  EXPECT_EQ(s.FindBytes("\0\0\0z", 4, 6), 2);
  EXPECT_EQ(s.FindBytes("\0\0\0z", 4, 5), -1);  // ends beyond n
  EXPECT_EQ(s.FindBytes("zz", 2, 1 << 30), -1);
  EXPECT_EQ(s.FindBytes("", 0, 0), 0);
  EXPECT_EQ(s.FindByte('\0', capacity), 2);
  EXPECT_EQ(DString().FindByte('\0', 4), -1);
}

}  // namespace
