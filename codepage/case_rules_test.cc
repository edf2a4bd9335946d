// Tests of the case and simplification rules: every byte of every rule set and every code point of
// the UTF-8 range, against ICU and tables written independently.
#include "codepage/case_rules.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/utf8_walk.h"
#include "testing/test_support.h"

namespace {

// The bytes pass through c_str(), so the text ends at the first NUL byte.
DString Text(const std::string& bytes, int32_t codePage) {
  DString s(bytes.c_str());
  s.SetCodePage(codePage);
  return s;
}

// The buffer holds three bytes, enough for code points up to U+FFFF; the callers go no higher than
// U+FFFD. A larger value would need a fourth byte.
std::string Utf8(uint32_t cp) {
  char bytes[3];
  return std::string(bytes, static_cast<size_t>(EncodeUtf8Char(cp, bytes)));
}

// ---- Byte rules: every byte of every rule set against tables written independently ----

struct ByteExpectation {
  std::array<uint8_t, 256> upper, lower, plain, plainAscii;
};

// The first character of the canonical decomposition, from ICU.
UChar32 CanonicalBase(UChar32 c) {
  // NFD turns 0xC9 into 0x45 0x301, so the result is 'E'; a character without a decomposition
  // comes back as itself, which lets a caller tell the two cases apart.
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  UChar source[2];
  int32_t length = 0;
  U16_APPEND_UNSAFE(source, length, c);
  UChar out[16];
  int32_t n = unorm2_normalize(nfd, source, length, out, 16, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  EXPECT_GT(n, 0);
  return U16_IS_LEAD(out[0]) ? U16_GET_SUPPLEMENTARY(out[0], out[1]) : out[0];
}

// The Western expectations from ICU's windows-1252 table, simple case maps and canonical
// decompositions, with the library's documented quirks applied on top.
ByteExpectation WesternFromIcu() {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-1252", &status);
  EXPECT_TRUE(U_SUCCESS(status));
  std::array<UChar32, 256> unicode{};
  std::map<UChar32, uint8_t> byteOf;
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    UChar unit = 0;
    // ICU calls return at once when the status already holds a failure, so each byte starts from a
    // fresh one; otherwise one failed conversion would stop the later ones.
    status = U_ZERO_ERROR;
    ucnv_toUChars(converter, &unit, 1, &byte, 1, &status);
    unicode[static_cast<size_t>(b)] = unit;
    byteOf.emplace(unit, static_cast<uint8_t>(b));
  }
  ucnv_close(converter);
  // Letters without a decomposition that still have a base letter.
  const std::map<UChar32, char> extraBase = {{0xC6, 'A'},  {0xE6, 'a'},  {0xD0, 'D'}, {0xF0, 'd'},
                                             {0x152, 'O'}, {0x153, 'o'}, {0xD8, 'O'}, {0xF8, 'o'},
                                             {0xDF, 's'},  {0xDE, 'y'},  {0xFE, 'Y'}};
  ByteExpectation e{};
  for (int b = 0; b < 256; ++b) {
    auto i = static_cast<size_t>(b);
    auto byte = static_cast<uint8_t>(b);
    UChar32 u = unicode[i];
    // A case partner outside the code page leaves the byte as it is: 0xB5 has the capital U+039C,
    // which windows-1252 lacks, so it stays 0xB5, while 0xFF goes to U+0178 and from there to
    // 0x9F.
    auto mapTo = [&](UChar32 target) {
      auto found = byteOf.find(target);
      return found == byteOf.end() ? byte : found->second;
    };
    e.upper[i] = b < 0x80 ? byte : mapTo(u_toupper(u));
    e.lower[i] = b < 0x80 ? byte : mapTo(u_tolower(u));
    char base = 0;
    if (b >= 0x80) {
      UChar32 first = CanonicalBase(u);
      // 0xE9 decomposes to 'e' plus an accent and gets 'e'. Signs such as 0x80 have no
      // decomposition, so `base` stays 0 and the variants below differ: 0x80 is kept by `plain`
      // and becomes '-' in `plainAscii`.
      if (first != u && first < 0x80 && u_isalpha(first)) base = static_cast<char>(first);
      // Runs last so that these entries win. The two thorns are crossed here too, 0xDE giving 'y'
      // and 0xFE 'Y', in step with the case overrides further down.
      if (extraBase.count(u)) base = extraBase.at(u);
    }
    bool punctuation = b == '\'' || b == '-' || b == '_';
    e.plain[i] = base ? static_cast<uint8_t>(base) : punctuation ? ' ' : byte;
    e.plainAscii[i] = base ? static_cast<uint8_t>(base) : b < 0x80 ? byte : '-';
  }
  // Kept as the library has them: 0xDE is taken as the small thorn and 0xFE as the capital one,
  // and AE and OE have no lower case.
  e.upper[0xDE] = 0xFE;
  // ICU maps 0xFE up to 0xDE and 0xDE down to 0xFE, so all four thorn entries have to be
  // overwritten to turn the pair round.
  e.upper[0xFE] = 0xFE;
  e.lower[0xFE] = 0xDE;
  e.lower[0xDE] = 0xDE;
  // Only the lower direction is cut: 0xE6 still goes up to 0xC6 and 0x9C to 0x8C, so these two
  // pairs do not round-trip.
  e.lower[0xC6] = 0xC6;
  e.lower[0x8C] = 0x8C;
  return e;
}

// Rules of a code page with no accented letters: case leaves each byte alone, and the ASCII-only
// variant turns the whole upper half into '-'. They serve Arabic as they are, and Turkish and
// Hebrew as a starting point for their overrides.
ByteExpectation NoLetters() {
  ByteExpectation e{};
  for (int b = 0; b < 256; ++b) {
    auto i = static_cast<size_t>(b);
    auto byte = static_cast<uint8_t>(b);
    e.upper[i] = e.lower[i] = byte;
    e.plain[i] = (b == '\'' || b == '-' || b == '_') ? ' ' : byte;
    e.plainAscii[i] = b < 0x80 ? byte : '-';
  }
  return e;
}

// Case starts from the empty rules and simplification from the Western ones, so 0xE9 has the base
// letter 'e' yet no upper case. The order matters: the Turkish letters must be written after the
// Western copy, which holds other answers for the same bytes.
ByteExpectation Turkish() {
  ByteExpectation e = NoLetters();
  ByteExpectation western = WesternFromIcu();
  for (int b = 0x80; b < 256; ++b) {
    auto i = static_cast<size_t>(b);
    e.plain[i] = western.plain[i];
    e.plainAscii[i] = western.plainAscii[i];
  }
  const std::pair<uint8_t, char> letters[] = {{0xD0, 'G'}, {0xF0, 'g'}, {0xDD, 'I'},
                                              {0xFD, 'i'}, {0xDE, 'S'}, {0xFE, 's'}};
  for (auto [byte, letter] : letters)
    e.plain[byte] = e.plainAscii[byte] = static_cast<uint8_t>(letter);
  e.plain[0xDF] = 0xDF;
  e.plainAscii[0xDF] = '-';
  const std::pair<uint8_t, uint8_t> pairs[] = {{0xF0, 0xD0}, {0xFD, 0xDD}, {0xFE, 0xDE}};
  for (auto [small, capital] : pairs) {
    e.upper[small] = capital;
    e.lower[capital] = small;
  }
  return e;
}

ByteExpectation Hebrew() {
  ByteExpectation e = NoLetters();
  // These bytes become a space even in the ASCII-only variant, where other upper-half bytes give
  // '-'. 0xCA is the gap in the range and keeps the defaults: itself in `plain`, '-' in
  // `plainAscii`.
  for (int b = 0xC0; b <= 0xD8; ++b) {
    if (b != 0xCA) e.plain[static_cast<size_t>(b)] = e.plainAscii[static_cast<size_t>(b)] = ' ';
  }
  // Final letters simplify to the ordinary form that follows each of them.
  for (int final : {0xEA, 0xED, 0xEF, 0xF3, 0xF5}) {
    // Only `plain` changes, for example 0xEA to 0xEB; in `plainAscii` these letters remain '-'.
    e.plain[static_cast<size_t>(final)] = static_cast<uint8_t>(final + 1);
  }
  return e;
}

TEST(CaseRules, EveryByteOfEveryRuleSet) {
  const ByteExpectation western = WesternFromIcu();
  // Code pages 0, 1253 and 437 must all take the Western rules, while 1254, 1255 and 1256 each
  // select a set of their own. The null registry in the calls below leaves no record maps, so only
  // the built-in rules are measured.
  const struct {
    int32_t codePage;
    ByteExpectation expected;
  } sets[] = {{0, western},     {1252, western},     {1253, western}, {1254, Turkish()},
              {1255, Hebrew()}, {1256, NoLetters()}, {437, western}};
  for (const auto& set : sets) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE("code page " + std::to_string(set.codePage) + " byte " + std::to_string(b));
      auto c = static_cast<uint8_t>(b);
      auto i = static_cast<size_t>(b);
      uint8_t asciiUpper = (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : c;
      uint8_t asciiLower = (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : c;
      EXPECT_EQ(ToUpperChar(nullptr, c, set.codePage, false), asciiUpper);
      EXPECT_EQ(ToLowerChar(nullptr, c, set.codePage, false), asciiLower);
      EXPECT_EQ(ToUpperChar(nullptr, c, set.codePage, true),
                b < 0x80 ? asciiUpper : set.expected.upper[i]);
      EXPECT_EQ(ToLowerChar(nullptr, c, set.codePage, true),
                b < 0x80 ? asciiLower : set.expected.lower[i]);
      EXPECT_EQ(SimplifyChar(nullptr, c, set.codePage, false), set.expected.plain[i]);
      EXPECT_EQ(SimplifyChar(nullptr, c, set.codePage, true), set.expected.plainAscii[i]);
    }
  }
  // UTF-8 bytes: the upper half holds pieces of characters, which case mapping leaves alone;
  // simplification keeps the Western byte rules.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    auto c = static_cast<uint8_t>(b);
    auto i = static_cast<size_t>(b);
    if (b >= 0x80) {
      EXPECT_EQ(ToUpperChar(nullptr, c, 65001, true), c);
      EXPECT_EQ(ToLowerChar(nullptr, c, 65001, true), c);
    }
    EXPECT_EQ(SimplifyChar(nullptr, c, 65001, false), western.plain[i]);
    EXPECT_EQ(SimplifyChar(nullptr, c, 65001, true), western.plainAscii[i]);
  }
  EXPECT_EQ(ToUpperChar(nullptr, 'q', 65001, true), 'Q');
  // The pointer overloads work on the byte in place, so the three calls chain: 0xE9 goes up to
  // 0xC9, back down to 0xE9, then to 'e'.
  char inPlace = '\xE9';
  ToUpperChar(nullptr, &inPlace, 1252, true);
  EXPECT_EQ(inPlace, '\xC9');
  ToLowerChar(nullptr, &inPlace, 1252, true);
  EXPECT_EQ(inPlace, '\xE9');
  SimplifyChar(nullptr, &inPlace, 1252, true);
  EXPECT_EQ(inPlace, 'e');
}

TEST(CaseRules, ARecordsMapsTakeThePlaceOfTheRules) {
  TCodePageTable registry;
  ASSERT_TRUE(registry.LoadCodePage([](TCodePageVorel& record) {
    record.codePage = 1252;
    record.blockCount = 1;
    for (int b = 0; b < 256; ++b) {
      auto i = static_cast<size_t>(b);
      // Each map flips a different bit, so a result shows which map was read, and none of them
      // agrees with the built-in rules for the bytes used below.
      record.upperMap[i] = static_cast<uint8_t>(b ^ 1);
      record.lowerMap[i] = static_cast<uint8_t>(b ^ 2);
      record.plainMap[i] = static_cast<uint8_t>(b ^ 4);
      record.plainAsciiMap[i] = static_cast<uint8_t>(b ^ 8);
    }
    return true;
  }));
  for (int32_t cp : {0, 1252}) {
    EXPECT_EQ(ToUpperChar(&registry, 'a', cp, false),
              'a' ^ 1);  // the accented option does not apply
    EXPECT_EQ(ToLowerChar(&registry, 0xC9, cp, true), 0xC9 ^ 2);
    EXPECT_EQ(SimplifyChar(&registry, 0xE9, cp, false), 0xE9 ^ 4);
    EXPECT_EQ(SimplifyChar(&registry, 0xE9, cp, true), 0xE9 ^ 8);
  }
  DString s = Text("abc", 1252);
  ToUpperString(&registry, s, 1252, true);
  // 0x61 0x62 0x63 with bit 0 flipped are 0x60 0x63 0x62; the ASCII-only map then flips bit 3 and
  // gives 0x68 0x6B 0x6A, that is "hkj".
  EXPECT_STREQ(s.Text(), "`cb");
  EXPECT_TRUE(SimplifyString(&registry, s, 1252, true));
  EXPECT_STREQ(s.Text(), "hkj");
  // Without a record the rules apply.
  EXPECT_EQ(ToUpperChar(&registry, 0xE9, 1254, true), 0xE9);
  EXPECT_EQ(ToUpperChar(g_codePages, 0xE9, 1252, true), 0xC9);
}

TEST(CaseRules, ByteStringsMapEveryByte) {
  // The literal is split because a hex escape takes as many hex digits as follow: \xC9 directly
  // before the C of COLE would be read as \xC9C. The same holds before the b of "bing" further
  // down.
  DString s = Text(
      "\xC9"
      "COLE",
      1252);
  ToLowerString(nullptr, s, 1252, false, true);
  EXPECT_STREQ(s.Text(),
               "\xC9"
               "cole");
  ToLowerString(nullptr, s, 1252, true, true);
  EXPECT_STREQ(s.Text(),
               "\xE9"
               "cole");
  ToUpperString(nullptr, s, 1252, true);
  EXPECT_STREQ(s.Text(),
               "\xC9"
               "COLE");
  ToUpperString(nullptr, s, 1254, true);  // Turkish cases no other accented letter
  DString turkish = Text("\xFD\xE9", 1254);
  ToUpperString(nullptr, turkish, 1254, true);
  EXPECT_STREQ(turkish.Text(), "\xDD\xE9");

  DString plain = Text("l'\xE9t\xE9_x-y", 1252);
  EXPECT_TRUE(SimplifyString(nullptr, plain, 1252, false));
  EXPECT_STREQ(plain.Text(), "l ete x y");
  DString ascii = Text("abc", 1252);
  EXPECT_FALSE(SimplifyString(nullptr, ascii, 1252, true));
  DString none;
  EXPECT_FALSE(SimplifyString(nullptr, none, 1252, true));
  ToUpperString(nullptr, none, 1252, true);
  EXPECT_FALSE(none.HasStorage());
}

TEST(CaseRules, SpecialLettersExpandPerCodePage) {
  DString western = Text("so", 1252);
  EXPECT_TRUE(AppendSpecialLetters(western, 1252));
  EXPECT_STREQ(western.Text(), "so\xDF\x9C\xF8");
  DString thorn = Text("Yy", 1252);
  AppendSpecialLetters(thorn, 1252);
  // Follows the crossed thorns of the byte rules: Y adds 0xFE and y adds 0xDE. The UTF-8 rules
  // below have them straight, so there y adds U+00FE.
  EXPECT_STREQ(thorn.Text(), "Yy\xFE\xDE");
  DString utf8("OSxy\xC3\xA9");
  AppendSpecialLetters(utf8, 65001);
  EXPECT_EQ(std::string(utf8.Text()),
            "OSxy\xC3\xA9" + Utf8(0x152) + Utf8(0xD8) + Utf8(0x1E9E) + Utf8(0xFE));
  for (int32_t cp : {1254, 1255, 1256}) {
    DString s = Text("so", cp);
    // The result tells whether the string holds text, not whether letters were added, so it is
    // true although "so" is unchanged.
    EXPECT_TRUE(AppendSpecialLetters(s, cp));
    EXPECT_STREQ(s.Text(), "so");
  }
  DString empty;
  EXPECT_FALSE(AppendSpecialLetters(empty, 1252));
}

// ---- UTF-8 rules: every code point of the mapped range against the Unicode data ----

struct UnicodeEntry {
  std::string category;
  std::string decomposition;
  uint32_t upper = 0, lower = 0;
};

std::map<uint32_t, UnicodeEntry> ReadUnicodeData() {
  std::map<uint32_t, UnicodeEntry> entries;
  std::istringstream in(ReadFileOrFail(TestDataPath("unicode/UnicodeData-subset.txt")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream fieldStream(line);
    std::string field;
    while (std::getline(fieldStream, field, ';')) fields.push_back(field);
    // getline yields no last field when the line ends in ';', so a record may split into fewer
    // than 15 parts; padding keeps the fixed indexes below in range.
    fields.resize(15);
    UnicodeEntry& e = entries[static_cast<uint32_t>(std::stoul(fields[0], nullptr, 16))];
    e.category = fields[2];
    e.decomposition = fields[5];
    if (!fields[12].empty()) e.upper = static_cast<uint32_t>(std::stoul(fields[12], nullptr, 16));
    if (!fields[13].empty()) e.lower = static_cast<uint32_t>(std::stoul(fields[13], nullptr, 16));
  }
  return entries;
}

std::set<uint32_t> Range(uint32_t first, uint32_t last) {
  std::set<uint32_t> s;
  for (uint32_t c = first; c <= last; ++c) s.insert(c);
  return s;
}

class Utf8Rules : public ::testing::Test {
 protected:
  // Read once for the suite and shared by its tests through `data_`. The helpers look characters
  // up with at(), which throws for a missing one, so the data file must cover the ranges they
  // walk.
  static void SetUpTestSuite() { data_ = new std::map<uint32_t, UnicodeEntry>(ReadUnicodeData()); }
  static void TearDownTestSuite() { delete data_; }

  // The characters each rule applies to.
  static std::set<uint32_t> UpperSet() {
    std::set<uint32_t> s = Range(0x61, 0x7A);
    s.merge(Range(0xE0, 0xF6));
    s.merge(Range(0xF8, 0xFF));
    for (uint32_t c = 0x100; c <= 0x17F; ++c) {
      // Small letters without a simple capital, such as U+0138 and U+0149, are left out, so they
      // are expected to stay unchanged.
      if (data_->at(c).category == "Ll" && data_->at(c).upper != 0) s.insert(c);
    }
    // Past U+017F the rules cover chosen letters only. A letter missing here, such as U+01C6, must
    // stay as it is although ICU has a capital for it.
    for (uint32_t c : std::initializer_list<uint32_t>{
             0x0180, 0x0183, 0x0185, 0x0188, 0x018C, 0x0192, 0x0195, 0x0199, 0x019A,
             0x019E, 0x01A1, 0x01A3, 0x01A5, 0x01A8, 0x01AD, 0x01B0, 0x01B4, 0x01B6,
             0x01B9, 0x01BD, 0x0260, 0x0268, 0x0275, 0x0288, 0x028B}) {
      s.insert(c);
    }
    return s;
  }
  static std::set<uint32_t> LowerSet() {
    std::set<uint32_t> s = Range(0x41, 0x5A);
    s.merge(Range(0xC0, 0xD6));
    s.merge(Range(0xD8, 0xDE));
    for (uint32_t c = 0x100; c <= 0x17F; ++c) {
      if (data_->at(c).category == "Lu") s.insert(c);
    }
    for (uint32_t c : std::initializer_list<uint32_t>{
             0x0181, 0x0182, 0x0184, 0x0186, 0x0187, 0x0189, 0x018A, 0x018E, 0x018F, 0x0190,
             0x0191, 0x0193, 0x0194, 0x0196, 0x0197, 0x0198, 0x019C, 0x019D, 0x019F, 0x01A0,
             0x01A2, 0x01A4, 0x01A7, 0x01A9, 0x01AC, 0x01AE, 0x01AF, 0x01B1, 0x01B2, 0x01B3,
             0x01B5, 0x01B7, 0x01B8, 0x01BC, 0x01F6, 0x023D, 0x1E9E}) {
      s.insert(c);
    }
    return s;
  }
  // The base letter of a character, or 0.
  static char BaseLetter(uint32_t c) {
    // Letters that have no canonical decomposition, so the data cannot supply a base. Here the
    // thorns are straight, unlike in the byte rules: 0xDE gives 'Y' and 0xFE 'y'.
    static const std::map<uint32_t, char> extra = {
        {0xC6, 'A'},  {0xE6, 'a'},  {0x181, 'B'}, {0x182, 'B'},  {0x180, 'b'}, {0x183, 'b'},
        {0x187, 'C'}, {0x188, 'c'}, {0xD0, 'D'},  {0x110, 'D'},  {0x18A, 'D'}, {0xF0, 'd'},
        {0x111, 'd'}, {0x18C, 'd'}, {0x191, 'F'}, {0x192, 'f'},  {0x193, 'G'}, {0x260, 'g'},
        {0x126, 'H'}, {0x1F6, 'H'}, {0x127, 'h'}, {0x195, 'h'},  {0x132, 'I'}, {0x197, 'I'},
        {0x131, 'i'}, {0x133, 'i'}, {0x268, 'i'}, {0x198, 'K'},  {0x199, 'k'}, {0x13F, 'L'},
        {0x141, 'L'}, {0x23D, 'L'}, {0x140, 'l'}, {0x142, 'l'},  {0x19A, 'l'}, {0x19D, 'N'},
        {0x19E, 'n'}, {0xD8, 'O'},  {0x19F, 'O'}, {0x1A2, 'O'},  {0xF8, 'o'},  {0x1A3, 'o'},
        {0x275, 'o'}, {0x1A4, 'P'}, {0x1A5, 'p'}, {0x1E9E, 'S'}, {0xDF, 's'},  {0x166, 'T'},
        {0x1AC, 'T'}, {0x1AE, 'T'}, {0x167, 't'}, {0x1AD, 't'},  {0x288, 't'}, {0x1B2, 'V'},
        {0x28B, 'v'}, {0xDE, 'Y'},  {0x1B3, 'Y'}, {0xFE, 'y'},   {0x1B4, 'y'}, {0x1B5, 'Z'},
        {0x1B6, 'z'}, {0x152, 'O'}, {0x153, 'o'}};
    if (extra.count(c)) return extra.at(c);
    // Decompositions count only up to U+01B0: U+01CD decomposes to 'A' and a caron but is expected
    // to be treated as having no base letter.
    if (c < 0xC0 || c > 0x1B0) return 0;
    const std::string& d = data_->at(c).decomposition;
    // A leading '<' marks a compatibility decomposition, as for U+017F, which must not supply a
    // base letter.
    if (d.empty() || d[0] == '<') return 0;
    auto first = static_cast<uint32_t>(std::stoul(d, nullptr, 16));
    EXPECT_EQ(static_cast<uint32_t>(CanonicalBase(static_cast<UChar32>(c))), first) << c;
    return first < 0x80 && std::isalpha(static_cast<int>(first)) ? static_cast<char>(first) : 0;
  }
  static std::vector<uint32_t> CodePoints() {
    std::vector<uint32_t> all;
    // Starts at 1 because the strings are built from c_str(), where U+0000 would end the text.
    for (uint32_t c = 1; c <= 0x24F; ++c) all.push_back(c);
    for (uint32_t c : std::initializer_list<uint32_t>{0x0260, 0x0268, 0x0275, 0x0288, 0x028B,
                                                      0x1E9E, 0x20AC, 0xFFFD})
      all.push_back(c);
    return all;
  }

  static std::map<uint32_t, UnicodeEntry>* data_;
};

std::map<uint32_t, UnicodeEntry>* Utf8Rules::data_ = nullptr;

TEST_F(Utf8Rules, CaseOfEveryCodePointFollowsTheSimpleMappings) {
  std::set<uint32_t> upperSet = UpperSet(), lowerSet = LowerSet();
  for (uint32_t c : CodePoints()) {
    SCOPED_TRACE(c);
    // The data's mapping where it has the character, ICU's beyond it; they agree where both do.
    uint32_t upper = static_cast<uint32_t>(u_toupper(static_cast<UChar32>(c)));
    uint32_t lower = static_cast<uint32_t>(u_tolower(static_cast<UChar32>(c)));
    if (data_->count(c)) {
      if (data_->at(c).upper) {
        EXPECT_EQ(data_->at(c).upper, upper);
      }
      if (data_->at(c).lower) {
        EXPECT_EQ(data_->at(c).lower, lower);
      }
    }
    uint32_t expectedUpper = upperSet.count(c) ? upper : c;
    uint32_t expectedLower = lowerSet.count(c) ? lower : c;
    // In the middle of a string, followed by more text, so narrowing shows in what follows.
    DString s(("1" + Utf8(c) + "23").c_str());
    // Passing false for `accented` must make no difference here, since the UTF-8 rules include the
    // accented letters either way.
    ToUpperString(nullptr, s, 65001, false);
    EXPECT_EQ(std::string(s.Text()), "1" + Utf8(expectedUpper) + "23");
    DString t(("1" + Utf8(c) + "23").c_str());
    ToLowerString(nullptr, t, 65001, true, false);
    EXPECT_EQ(std::string(t.Text()), "1" + Utf8(expectedLower) + "23");
  }
}

TEST_F(Utf8Rules, SimplificationOfEveryCodePoint) {
  for (uint32_t c : CodePoints()) {
    SCOPED_TRACE(c);
    char base = BaseLetter(c);
    bool punctuation = c == '\'' || c == '-' || c == '_';
    std::string plain = base ? std::string(1, base) : punctuation ? " " : Utf8(c);
    std::string ascii = base ? std::string(1, base) : c < 0x80 ? Utf8(c) : "?";
    DString s(("1" + Utf8(c) + "23").c_str());
    EXPECT_EQ(SimplifyString(nullptr, s, 65001, false), plain != Utf8(c));
    EXPECT_EQ(std::string(s.Text()), "1" + plain + "23");
    DString t(("1" + Utf8(c) + "23").c_str());
    EXPECT_EQ(SimplifyString(nullptr, t, 65001, true), ascii != Utf8(c));
    EXPECT_EQ(std::string(t.Text()), "1" + ascii + "23");
  }
}

TEST(Utf8CaseRules, WholeStrings) {
  DString place(
      "\xC3\x86r\xC3\xB8sk\xC3\xB8"
      "bing");
  EXPECT_TRUE(SimplifyString(nullptr, place, 65001, true));
  EXPECT_STREQ(place.Text(), "Aroskobing");
  DString oeuvre(("\xC5\x92"
                  "uvre " +
                  Utf8(0x153))
                     .c_str());
  SimplifyString(nullptr, oeuvre, 65001, true);
  EXPECT_STREQ(oeuvre.Text(), "Ouvre o");

  DString yuml("\xC3\xBF");
  ToUpperString(nullptr, yuml, 65001, true);
  EXPECT_STREQ(yuml.Text(), "\xC5\xB8");
  DString dotless("\xC4\xB1x\xC4\xB1");
  ToUpperString(nullptr, dotless, 65001, true);
  EXPECT_STREQ(dotless.Text(), "IXI");
  DString sharp(Utf8(0x1E9E).c_str());
  ToLowerString(nullptr, sharp, 65001, true, true);
  EXPECT_STREQ(sharp.Text(), "\xC3\x9F");

  DString first(
      "\xC3\x89"
      "COLE");
  // The exempt first character is two bytes long; skipping a single byte would start the walk
  // inside it.
  ToLowerString(nullptr, first, 65001, false, true);
  EXPECT_STREQ(first.Text(),
               "\xC3\x89"
               "cole");
  DString single("\xC3\x89");
  ToLowerString(nullptr, single, 65001, false, true);
  EXPECT_STREQ(single.Text(), "\xC3\x89");
}

TEST(Utf8CaseRules, MalformedSequencesStayOrBecomeOneQuestionMark) {
  // `upper` and `ascii` are the expected results; the punctuation variant has no field because
  // `text` must come back byte for byte. Upper casing can still change an overlong form: 0xC1 0xA1
  // carries (1 << 6) | 0x21 = 0x61, 'a', and becomes the one byte 'A', while 0xC1 0x98 carries
  // 'X', which is a capital already, and keeps its two bytes.
  struct Case {
    std::string text, upper, ascii;
  } cases[] = {
      {"a\xC3", "A\xC3", "a?"},           // lone lead at the end: no over-read
      {"a\xE2\x82", "A\xE2\x82", "a??"},  // too short for its lead: the lead alone
      {"\xE2\x82"
       "a",
       "\xE2\x82"
       "A",
       "?a"},                                            // third byte bad: lead and second consumed
      {"\xE2\x41z", "\xE2\x41Z", "?Az"},                 // second byte bad: the lead alone
      {"\x80\xBFq", "\x80\xBFQ", "??q"},                 // stray continuation bytes
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!", "?!"},  // a whole four-byte character
      {"\xF0\x9F\x98"
       "b",
       "\xF0\x9F\x98"
       "B",
       "?b"},  // four-byte lead, fourth byte bad
      {"\xFF\xFE", "\xFF\xFE", "??"},
      {"\xC1\xA1", "A", "?"},         // an overlong form decodes as its value
      {"\xC1\x98", "\xC1\x98", "?"},  // and is no ASCII where only ASCII may stay
      {"\xC0\xBF", "\xC0\xBF", "?"},  // not even as the '?' it encodes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString upper(c.text.c_str());
    ToUpperString(nullptr, upper, 65001, true);
    EXPECT_EQ(std::string(upper.Text()), c.upper);
    DString plain(c.text.c_str());
    SimplifyString(nullptr, plain, 65001, false);
    EXPECT_EQ(std::string(plain.Text()), c.text);
    DString ascii(c.text.c_str());
    SimplifyString(nullptr, ascii, 65001, true);
    EXPECT_EQ(std::string(ascii.Text()), c.ascii);
  }
}

// An empty result tells the walk to keep the character. The two mapped characters, one and three
// bytes long, swap places, so a second pass undoes the first and a single pass needs both growing
// and shrinking.
std::optional<uint32_t> WidenA(const Utf8Char& c) {
  if (c.codePoint == 'a') return 0x20AC;
  if (c.codePoint == 0x20AC) return 'a';
  return std::nullopt;
}

TEST(Utf8Walk, RewritesWidenAndNarrowInTheMiddle) {
  // Three a's and one U+20AC give four rewrites. The text grows from 48 to 52 bytes, so the run of
  // 40 z's has to end up shifted and intact.
  std::string source = "xa" + Utf8(0x20AC) + "ya" + std::string(40, 'z') + "a";
  DString s(source.c_str());
  EXPECT_EQ(MapUtf8InPlace(s, 0, WidenA), 4);
  std::string expected =
      "x" + Utf8(0x20AC) + "ay" + Utf8(0x20AC) + std::string(40, 'z') + Utf8(0x20AC);
  EXPECT_EQ(std::string(s.Text()), expected);
  EXPECT_EQ(MapUtf8InPlace(s, 0, WidenA), 4);
  EXPECT_EQ(std::string(s.Text()), source);
  EXPECT_EQ(MapUtf8InPlace(s, 100, WidenA), 0);
}

}  // namespace
