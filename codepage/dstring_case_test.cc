// Tests of DString case changes and accent-insensitive search, UTF-8 results checked with ICU.
#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "strings/dstring.h"

namespace {

// Setting the code page only labels the bytes, it does not convert them, so each caller must pass
// text already encoded in `codePage`.
DString Tagged(const std::string& text, int32_t codePage) {
  DString s(text.c_str());
  s.SetCodePage(codePage);
  return s;
}

// A null target of capacity 0 makes ICU only measure. Non-empty valid text then reports
// U_BUFFER_OVERFLOW_ERROR, which counts as success here; a malformed sequence gives a different
// error and fails.
bool IsWellFormedUtf8(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR;
}

// Random well-formed UTF-8 (encoded by ICU) from code points of every encoded length, the Latin
// letters the case rules map among them.
std::string RandomUtf8(std::mt19937& rng, int maxChars) {
  // The ranges cover encoded lengths of one to four bytes and hold no surrogates, so each pick can
  // be encoded. NUL is not among them either, because Tagged passes the text on as a C string and
  // would cut it there.
  static constexpr std::pair<UChar32, UChar32> kRanges[] = {
      {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x24F},    {0x1E9E, 0x1E9E},
      {0x20AC, 0x20AC}, {0x4E00, 0x4E10}, {0x1F600, 0x1F610}};
  std::u16string units;
  int count = std::uniform_int_distribution<int>(0, maxChars)(rng);
  for (int i = 0; i < count; ++i) {
    // The range is drawn before the character, so the lone U+1E9E comes up as often as a whole
    // block. The bound 6 is the last index of kRanges and must follow the table when it changes.
    const auto& [low, high] = kRanges[std::uniform_int_distribution<size_t>(0, 6)(rng)];
    auto c = std::uniform_int_distribution<UChar32>(low, high)(rng);
    // The macro does no bounds check: it writes one unit, or two for a character above U+FFFF such
    // as U+1F600, and advances `n` by as many.
    char16_t pair[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(pair, n, c);
    units.append(pair, static_cast<size_t>(n));
  }
  // Three bytes per UTF-16 unit is always enough: a single unit needs at most three, and a
  // surrogate pair needs four where six are reserved. The resize below cuts the unused rest.
  std::string text(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &length, units.data(),
              static_cast<int32_t>(units.size()), &status);
  text.resize(static_cast<size_t>(length));
  return text;
}

TEST(DStringCase, UpperLowerAndCapitalize) {
  // `want` holds bytes in the case's own code page. Literals such as "\xC9" "COLE" are split
  // because C is a hex digit and would be read into the escape. In "\xE9" "COLE  x" the second
  // space is a word by itself, with an empty tail, and x still starts the next word.
  // MakeUpper(false) leaves accented letters alone, and MakeLower(false) leaves the first
  // character.
  struct Case {
    const char* text;
    int32_t codePage;
    std::function<void(DString&)> edit;
    const char* want;
  } cases[] = {
      {"hello big-world", 65001, [](DString& s) { s.Capitalize(); }, "Hello Big-World"},
      {"caf\xC3\xA9 \xC3\xA9ric", 65001, [](DString& s) { s.Capitalize(); },
       "Caf\xC3\xA9 \xC3\x89ric"},
      {"\xC3\x89"
       "COLE",
       65001, [](DString& s) { s.Capitalize(); },
       "\xC3\x89"
       "cole"},
      {"\xE9"
       "COLE  x",
       1252, [](DString& s) { s.Capitalize(); },
       "\xC9"
       "cole  X"},
      // U+0131 upper-cases to a one-byte I, U+1E9E lower-cases to the two-byte sharp s.
      {"\xC4\xB1x \xE1\xBA\x9E\xE1\xBA\x9E", 65001, [](DString& s) { s.Capitalize(); },
       "Ix \xE1\xBA\x9E\xC3\x9F"},
      {"\xE9t\xE9", 1252, [](DString& s) { s.MakeUpper(true); }, "\xC9T\xC9"},
      {"\xE9t\xE9", 1252, [](DString& s) { s.MakeUpper(false); }, "\xE9T\xE9"},
      {"\xC9"
       "COLE",
       1252, [](DString& s) { s.MakeLower(false); },
       "\xC9"
       "cole"},
      {"\xC3\x89"
       "COLE",
       65001, [](DString& s) { s.MakeLower(true); },
       "\xC3\xA9"
       "cole"},
      {"\xC3\xBF", 65001, [](DString& s) { s.MakeUpper(true); }, "\xC5\xB8"},
  };
  for (const Case& c : cases) {
    DString s = Tagged(c.text, c.codePage);
    c.edit(s);
    EXPECT_STREQ(s.Text(), c.want) << c.text;
    // Capitalize assembles its result in another string and assigns only the text back, so the
    // code page must survive the edit.
    EXPECT_EQ(s.CodePage(), c.codePage);
  }
  DString s = Tagged("ab cd", 1252);
  EXPECT_EQ(s.Capitalize(), 5);
  // A string that was never given text takes the early return, before any word is looked at.
  DString none;
  EXPECT_EQ(none.Capitalize(), 0);
}

TEST(DStringCase, LettersAndPlainText) {
  DString place = Tagged(
      "\xC3\x86r\xC3\xB8sk\xC3\xB8"
      "bing",
      65001);
  // Each two-byte letter shrinks to one plain letter, and the return value is expected to tell a
  // changed text from one that had nothing to simplify, as with "plain" below.
  EXPECT_TRUE(place.Simplify());
  EXPECT_STREQ(place.Text(), "Aroskobing");
  DString ascii = Tagged("plain", 65001);
  EXPECT_FALSE(ascii.Simplify());
  // Byte rules in a UTF-8 string too: 0xC3 is an accented A, 0xA9 has no base letter.
  DString key = Tagged("\xC3\xA9t\xC3\xA9_x", 65001);
  key.MakePlain();
  EXPECT_STREQ(key.Text(), "A-tA-_x");
  DString western = Tagged("\xE9t\xE9 \xA9", 1252);
  western.MakePlain();
  EXPECT_STREQ(western.Text(), "ete -");
  DString letters = Tagged("so", 1252);
  EXPECT_TRUE(letters.AddSpecialLetters());
  // The added bytes are sharp s, the oe ligature and o with stroke in 1252; they go after the
  // text, which is kept.
  EXPECT_STREQ(letters.Text(), "so\xDF\x9C\xF8");
}

TEST(DStringCase, EveryUtf8ResultOfUtf8InputIsWellFormed) {
  // The fixed seed makes every run draw the same texts, so a failing round can be repeated.
  std::mt19937 rng(3);
  for (int round = 0; round < 3000; ++round) {
    std::string text = RandomUtf8(rng, 12);
    SCOPED_TRACE(text);
    for (int op = 0; op < 6; ++op) {
      // Every operation gets a fresh copy, so a failure belongs to that operation alone. The loop
      // bound must grow with the switch, or a new case would never run.
      DString s = Tagged(text, 65001);
      switch (op) {
        case 0:
          s.Capitalize();
          break;
        case 1:
          s.MakeUpper(true);
          break;
        case 2:
          s.MakeLower(true);
          break;
        case 3:
          s.MakeLower(false);
          break;
        case 4:
          s.Simplify();
          break;
        case 5:
          s.DropLastChar();
          break;
      }
      ASSERT_TRUE(IsWellFormedUtf8(s.Text())) << "op " << op << ": " << s.Text();
    }
  }
}

// The accent-insensitive search against a model over a small alphabet whose simplification is
// written out here: accented e in both cases, a dash (which reads as a space), a letter without a
// base and plain letters.
TEST(DStringCase, AccentInsensitiveSearchMatchesAModelInBothEncodings) {
  struct Letter {
    std::string utf8;
    char cp1252;
    char plain;  // 0 when the letter stays as it is
  };
  // A letter is referred to by its index in this table, and the draws below use 0 to 6 to match
  // its seven rows.
  const Letter kLetters[] = {{"e", 'e', 0},
                             {"\xC3\xA9", '\xE9', 'e'},
                             {"\xC3\x89", '\xC9', 'E'},
                             {"-", '-', ' '},
                             {" ", ' ', 0},
                             {"\xC2\xA9", '\xA9', 0},
                             {"s", 's', 0}};
  std::mt19937 rng(17);
  // ASCII is enough, since accented letters have already been replaced by their plain ones when
  // this is applied.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<int> text(std::uniform_int_distribution<size_t>(1, 10)(rng));
    std::vector<int> needle(std::uniform_int_distribution<size_t>(1, 3)(rng));
    for (int& l : text) l = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int& l : needle) l = std::uniform_int_distribution<int>(0, 6)(rng);
    bool ignoreCase = rng() % 2 == 0;
    bool wholeWord = rng() % 3 == 0;
    for (int32_t codePage : {1252, 65001}) {
      // Model: one simplified (and maybe upper-cased) byte per letter, positions in bytes.
      std::string encoded, needleText, simple;
      // offsets[i] is the byte where letter i starts, with one more entry for the end. For an
      // accented e followed by s it holds 0, 2, 3 in UTF-8 and 0, 1, 2 in 1252, so a match on the
      // s is expected at 2 or at 1.
      std::vector<int32_t> offsets;
      for (int l : text) {
        offsets.push_back(static_cast<int32_t>(encoded.size()));
        encoded += codePage == 65001 ? kLetters[l].utf8 : std::string(1, kLetters[l].cp1252);
        char c = kLetters[l].plain == 0 ? kLetters[l].cp1252 : kLetters[l].plain;
        simple += ignoreCase ? upper(c) : c;
      }
      offsets.push_back(static_cast<int32_t>(encoded.size()));
      std::string wanted;
      for (int l : needle) {
        char c = kLetters[l].plain == 0 ? kLetters[l].cp1252 : kLetters[l].plain;
        wanted += ignoreCase ? upper(c) : c;
        // The needle comes simplified and upper-cased; a letter without a base stays encoded.
        bool keptEncoded =
            codePage == 65001 && kLetters[l].plain == 0 && kLetters[l].utf8.size() > 1;
        needleText += keptEncoded ? kLetters[l].utf8 : std::string(1, wanted.back());
      }
      int32_t want = -1;
      // Adding the needle's size on the left avoids an unsigned subtraction, which would wrap when
      // the needle is longer than the text.
      for (size_t p = 0; p + wanted.size() <= simple.size() && want < 0; ++p) {
        if (simple.compare(p, wanted.size(), wanted) != 0) continue;
        size_t end = p + wanted.size();
        // Word limits are read from the encoded text, not the simplified one, just as FindEx does:
        // the last byte of the letter before the match and the first byte of the letter after it.
        bool before = p > 0 && DString::IsWordChar(encoded[static_cast<size_t>(offsets[p]) - 1]);
        bool after =
            end < text.size() && DString::IsWordChar(encoded[static_cast<size_t>(offsets[end])]);
        if (!wholeWord || (!before && !after)) want = offsets[p];
      }
      DString s = Tagged(encoded, codePage);
      ASSERT_EQ(s.FindEx(needleText.c_str(), 0, wholeWord, ignoreCase, true), want)
          << codePage << " text " << encoded << " needle " << needleText << " case " << ignoreCase
          << " word " << wholeWord;
      found += want >= 0 ? 1 : 0;
    }
  }
  // Guards against a hollow pass in which model and search agree on -1 nearly everywhere; 4000
  // rounds in two code pages give 8000 searches.
  EXPECT_GT(found, 2000);  // the alphabet is small enough for matches to be common
}

TEST(DStringCase, AccentInsensitiveSearchEdgeCases) {
  EXPECT_EQ(Tagged("\xC9t\xE9", 1252).FindEx("ETE", 0, false, true, true), 0);
  EXPECT_EQ(Tagged("\xC9t\xE9s", 1252).FindEx("ETE", 0, true, true, true), -1);
  EXPECT_EQ(Tagged("xx \xC3\x89t\xC3\xA9", 65001).FindEx("ETE", 0, false, true, true), 3);
  // Byte 4 is inside the two-byte letter that starts at 3, so the search begins with the t at 5
  // and the word is no longer found.
  EXPECT_EQ(Tagged("xx \xC3\x89t\xC3\xA9", 65001).FindEx("ETE", 4, false, true, true), -1);
  EXPECT_EQ(Tagged("\xC3\x89t\xC3\xA9s", 65001).FindEx("ETE", 0, true, true, true), -1);
  EXPECT_EQ(Tagged("a\xE2\x82\xAC", 65001).FindEx("\xE2\x82\xAC", 0, false, false, true), 1);
  // A needle never matches from inside a character.
  EXPECT_EQ(Tagged("\xE2\x82\xAC", 65001).FindEx("\x82\xAC", 0, false, false, true), -1);
  // The apostrophe is simplified to a space, which is why a needle with a space matches it.
  EXPECT_EQ(Tagged("l'\xC3\xA9t\xC3\xA9", 65001).FindEx("L ETE", 0, false, true, true), 0);
}

}  // namespace
