// Tests of the system code page converter: every single-byte code page against glibc's charmaps
// and ICU, where they agree; long texts in pieces against the converter one character at a time,
// and multi-byte code pages against iconv itself one character at a time;
// the lookup of code page numbers; and tables built on first use from several threads at once.
#include "platform/ce/code_page_conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ce/host_code_pages.h"
#include "platform/ce/last_error.h"
#include "testing/test_support.h"

namespace {

// Every single-byte code page the converter knows.
const std::vector<ce::UINT> kSingleByteCodePages = {
    437,   737,   775,   850,   852,   855,   857,   860,   861,   862,   863,
    864,   865,   866,   869,   874,   1250,  1251,  1252,  1253,  1254,  1255,
    1256,  1257,  1258,  10000, 20127, 20866, 21866, 28591, 28592, 28593, 28594,
    28595, 28596, 28597, 28598, 28599, 28600, 28601, 28603, 28604, 28605, 28606};

// Converts in two calls, as a caller would: size 0 asks for the units needed, then the text is
// converted into a buffer of exactly that size. The explicit length lets a zero byte pass as an
// ordinary character. A refused code page gives 0 from both calls, so the result is then an empty
// text and no failure is raised here.
std::u16string Decode(ce::UINT codePage, const std::string& bytes) {
  int32_t size = ce::MultiByteToWideChar(codePage, 0, bytes.data(),
                                         static_cast<int32_t>(bytes.size()), nullptr, 0);
  std::u16string text(static_cast<size_t>(size), u'\0');
  int32_t written = ce::MultiByteToWideChar(codePage, 0, bytes.data(),
                                            static_cast<int32_t>(bytes.size()), text.data(), size);
  EXPECT_EQ(written, size);
  return text;
}

// The same two calls for encoding. Both default-character arguments stay null because UTF-8
// refuses them; the other code pages then replace with '?'.
std::string Encode(ce::UINT codePage, const std::u16string& text) {
  int32_t size = ce::WideCharToMultiByte(
      codePage, 0, text.data(), static_cast<int32_t>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  int32_t written =
      ce::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int32_t>(text.size()),
                              bytes.data(), size, nullptr, nullptr);
  EXPECT_EQ(written, size);
  return bytes;
}

// A glibc charmap (byte -> code point) for the code page's iconv name; nothing when glibc ships
// none under that name.
std::optional<std::map<int, char32_t>> GlibcCharmap(const char* name) {
  std::string path = std::string("/usr/share/i18n/charmaps/") + name + ".gz";
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::map<int, char32_t> map;
  char line[512];
  bool inMap = false;
  while (gzgets(file, line, sizeof line) != nullptr) {
    std::string text(line);
    if (text.starts_with("CHARMAP")) inMap = true;
    if (text.starts_with("END CHARMAP")) break;
    unsigned codePoint = 0;
    unsigned byte = 0;
    // Takes only lines that give a single byte. A second "/x" must lie beyond the first space
    // after the first one, or be absent; in a sequence such as /x81/x40 it comes before that
    // space, so the line is skipped. Lines that do not begin with "<U" fail the scan.
    if (inMap && std::sscanf(line, "<U%x> /x%2x", &codePoint, &byte) == 2 &&
        text.find("/x", text.find("/x") + 2) > text.find(' ', text.find("/x"))) {
      // The first line for a byte wins; later ones for the same byte are ignored.
      if (map.find(static_cast<int>(byte)) == map.end()) map[static_cast<int>(byte)] = codePoint;
    }
  }
  gzclose(file);
  return map;
}

// ICU is asked for these pages by names of its own, the rest by the iconv name. A name ICU does
// not know is skipped by the ICU test, not failed, so a wrong name here shows only in that test's
// count of compared pages.
std::string IcuName(const ce::HostCodePage& page) {
  if (page.number == 874 || (page.number >= 1250 && page.number <= 1258)) {
    return "windows-" + std::to_string(page.number);
  }
  if (page.number == 10000) return "macintosh";
  if (page.number == 20127) return "US-ASCII";
  return page.iconvName;
}

// ICU's strict reading of one byte (no fallbacks); nothing for a byte it leaves undefined.
std::optional<char16_t> IcuDecodeByte(UConverter* converter, uint8_t byte) {
  // ICU calls do nothing when handed a status that already holds a failure, so each call starts
  // with a fresh one.
  UErrorCode status = U_ZERO_ERROR;
  char16_t unit[4];
  char input = static_cast<char>(byte);
  ucnv_reset(converter);
  int32_t units = ucnv_toUChars(converter, unit, 4, &input, 1, &status);
  // U_FAILURE lets warnings through, such as the one for output that fills the buffer without a
  // terminator.
  if (U_FAILURE(status) || units != 1) return std::nullopt;
  return unit[0];
}

// The reverse of IcuDecodeByte: nothing unless ICU writes the unit as exactly one byte. It relies
// on the caller having set the stop callback; with ICU's default callback an unmappable unit would
// come back as a substitution byte.
std::optional<uint8_t> IcuEncodeUnit(UConverter* converter, char16_t unit) {
  UErrorCode status = U_ZERO_ERROR;
  char output[8];
  ucnv_reset(converter);
  int32_t bytes = ucnv_fromUChars(converter, output, sizeof output, &unit, 1, &status);
  if (U_FAILURE(status) || bytes != 1) return std::nullopt;
  return static_cast<uint8_t>(output[0]);
}

// A byte 0x80..0x9F of a Windows ANSI code page, which reads as the C1 control of its value
// where the code page leaves it undefined.
bool IsWindowsC1(ce::UINT codePage, int byte) {
  // True for the whole range, including bytes the code page does define (0x80 in 1252 is the euro
  // sign), so a caller must look for a defined character first.
  return (codePage == 874 || (codePage >= 1250 && codePage <= 1258)) && byte >= 0x80 &&
         byte <= 0x9F;
}

// The result can be indexed by byte value, because a single-byte code page gives one unit for each
// byte, undefined ones included.
std::u16string AllBytesDecoded(ce::UINT codePage) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  return Decode(codePage, all);
}

TEST(SystemCodePages, EverySingleByteCodePageAgreesWithTheGlibcCharmapsBothWays) {
  int compared = 0;
  for (ce::UINT codePage : kSingleByteCodePages) {
    SCOPED_TRACE(codePage);
    const ce::HostCodePage* page = ce::FindHostCodePage(codePage);
    ASSERT_NE(page, nullptr);
    std::optional<std::map<int, char32_t>> charmap = GlibcCharmap(page->iconvName);
    if (!charmap) continue;
    ++compared;
    std::u16string decoded = AllBytesDecoded(codePage);
    ASSERT_EQ(decoded.size(), 256u);
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(byte);
      auto defined = charmap->find(byte);
      // The order matters: the charmap's own character first, then the C1 control for a gap in a
      // Windows page, and U+FFFD for any other gap.
      char16_t expected = defined != charmap->end()     ? static_cast<char16_t>(defined->second)
                          : IsWindowsC1(codePage, byte) ? static_cast<char16_t>(byte)
                                                        : u'\uFFFD';
      EXPECT_EQ(decoded[static_cast<size_t>(byte)], expected);
      // A gap has no way back: U+FFFD would encode as '?', not as this byte.
      if (expected == u'\uFFFD') continue;
      // The converter keeps the lowest byte when two bytes share a unit, so this also requires
      // that no two defined bytes of a page decode alike.
      std::string encoded = Encode(codePage, std::u16string(1, expected));
      EXPECT_EQ(encoded, std::string(1, static_cast<char>(byte)));
    }
  }
  // The list holds 44 code pages, so at most four may lack a charmap. Without this bound, a host
  // with no charmaps installed would pass with nothing compared.
  EXPECT_GE(compared, 40);
}

// Where ICU's tables and the host's (which follow the Windows tables) are known to part: ICU's
// DOS code pages follow IBM, with the controls 0x1A, 0x1C and 0x7F in IBM's order, GREEK SMALL
// LETTER MU for MICRO SIGN at 0xE6 and IBM's revisions of 852, 864 and 869; ICU gives a few bytes
// that Windows leaves undefined private-use characters (874, 1253); and the host's Macintosh
// table is an older revision than ICU's. Everything else must agree, both ways.
std::string KnownIcuDifferences() {
  // The text is compared whole with what the ICU test collects, so entries must follow the order
  // of kSingleByteCodePages, then rising bytes, each as a space, the page number, a colon and two
  // upper-case digits.
  std::string known;
  for (ce::UINT codePage :
       {437u, 737u, 775u, 850u, 852u, 855u, 857u, 860u, 861u, 862u, 863u, 864u, 865u, 866u, 869u}) {
    std::vector<std::string> bytes = {"1A", "1C", "7F"};
    if (codePage == 437 || (codePage >= 860 && codePage <= 865 && codePage != 864))
      bytes.push_back("E6");
    // From here the list is replaced, not extended, so each of these three pages spells out the
    // common controls again.
    if (codePage == 852) bytes = {"1A", "1C", "7F", "AA"};
    if (codePage == 864) bytes = {"1A", "1C", "25", "7F", "9F", "D7", "D8", "F1"};
    if (codePage == 869) bytes = {"1A", "1C", "7F", "88", "EF"};
    for (const std::string& byte : bytes) known += " " + std::to_string(codePage) + ":" + byte;
  }
  known += " 874:DB 874:DC 874:DD 874:DE 874:FC 874:FD 874:FE 874:FF 1253:AA 10000:C6 10000:F0";
  return known;
}

TEST(SystemCodePages, EverySingleByteCodePageAgreesWithIcuBothWays) {
  std::string differences;
  int compared = 0;
  for (ce::UINT codePage : kSingleByteCodePages) {
    const ce::HostCodePage* page = ce::FindHostCodePage(codePage);
    std::string name = IcuName(*page);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (status == U_FILE_ACCESS_ERROR) continue;  // not in this ICU's data (ISO-8859-16)
    ASSERT_TRUE(U_SUCCESS(status)) << name << ": " << u_errorName(status);
    ++compared;
    // With the stop callbacks an undefined byte or unit is reported as an error. ICU's default
    // callbacks would substitute a character and hide the gap.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string decoded = AllBytesDecoded(codePage);
    for (int byte = 0; byte < 256; ++byte) {
      std::optional<char16_t> icu = IcuDecodeByte(converter, static_cast<uint8_t>(byte));
      char16_t ours = decoded[static_cast<size_t>(byte)];
      std::optional<uint8_t> back = IcuEncodeUnit(converter, ours);
      // Where ICU leaves the byte undefined, the converter must give U+FFFD.
      bool agrees = icu ? ours == *icu : ours == u'\uFFFD';
      // Encoding is compared with the byte ICU chooses for the unit, which need not be the byte
      // the loop started from. It is left out when ICU has no single byte for the unit, as for
      // U+FFFD.
      if (agrees && back)
        agrees =
            Encode(codePage, std::u16string(1, ours)) == std::string(1, static_cast<char>(*back));
      if (!agrees) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %u:%02X", codePage, static_cast<unsigned>(byte));
        differences += entry;
      }
    }
    ucnv_close(converter);
  }
  EXPECT_EQ(differences, KnownIcuDifferences());
  EXPECT_GE(compared, 40);
}

TEST(SystemConverter, ConvertsCharacterByCharacter) {
  struct Case {
    ce::UINT codePage;
    std::u16string text;
    std::string bytes;
  };
  // Literals are split after some escapes because \x takes every hexadecimal digit that follows:
  // "\xD800" joined to "b" would read as one longer number. In the 932 case the accented letter
  // has no place in the page and becomes '?' while its neighbours convert.
  const Case cases[] = {
      {1252, u"a\u20AC\u4E00b", "a\x80?b"},  // one unmappable character, one '?'
      {1252, u"x\U0001F600y", "x?y"},        // a pair is one character
      {1252, u"x\xD800y\xDC00", "x?y?"},     // lone surrogates
      {0, u"caf\u00E9", "caf\xE9"},          // 0 reads as 1252
      {1251, u"\u0416\u00E9", "\xC6?"},
      {1256, u"\uFE8F\uFE91\u0628\uFBE9", "\xC8\xC8\xC8\xEC"},  // presentation forms to letters
      {932, u"\u65E5\u672C\u00E9x", "\x93\xFA\x96\x7B?x"},
      {65001, u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
      {65001,
       u"a\xD800"
       u"b",
       "a\xEF\xBF\xBD"
       "b"},  // a lone surrogate is U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(Encode(c.codePage, c.text), c.bytes);
  }
}

TEST(SystemConverter, DecodesUndefinedSequencesToReplacementCharacters) {
  struct Case {
    ce::UINT codePage;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "\x80\x81\x9D\xFF", u"\u20AC\u0081\u009D\u00FF"},
      {1253,
       "a\xAA"
       "b",
       u"a\uFFFD"
       "b"},
      {20127, "a\xE9", u"a\uFFFD"},
      {932,
       "\x93\xFA"
       "a\x93",
       u"\u65E5a\uFFFD"},  // a lead byte at the end
      {65001, "a\xC3(\xE2\x82\xAC\x80", u"a\uFFFD(\u20AC\uFFFD"},
      {65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(Decode(c.codePage, c.bytes), c.text);
    // Asked to, the converter fails instead where it replaced a sequence.
    bool replaced = c.text.find(u'\uFFFD') != std::u16string::npos;
    char16_t units[16];
    ce::SetLastError(0);
    int32_t strict = ce::MultiByteToWideChar(c.codePage, ce::MB_ERR_INVALID_CHARS, c.bytes.data(),
                                             static_cast<int32_t>(c.bytes.size()), units, 16);
    EXPECT_EQ(strict, replaced ? 0 : static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(ce::GetLastError(), replaced ? ce::kErrorNoUnicodeTranslation : 0u);
  }
}

TEST(SystemConverter, RefusesUnicodeFormsUnknownNumbersAndFlags) {
  const char16_t text[] = u"abc";
  char bytes[8];
  char16_t units[8];
  // The first four are refused before the table is searched; 999 and 65000 are refused because the
  // search finds no entry.
  for (ce::UINT codePage : {1200u, 1201u, 12000u, 12001u, 999u, 65000u}) {
    SCOPED_TRACE(codePage);
    // Clears the error so that the check below cannot be met by one left from the previous round.
    ce::SetLastError(0);
    EXPECT_EQ(ce::WideCharToMultiByte(codePage, 0, text, 3, bytes, 8, nullptr, nullptr), 0);
    EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidParameter);
    EXPECT_EQ(ce::MultiByteToWideChar(codePage, 0, "abc", 3, units, 8), 0);
    EXPECT_EQ(ce::IsValidCodePage(codePage), ce::kFalse);
  }
  EXPECT_EQ(ce::IsValidCodePage(0), ce::kTrue);
  // The code page and buffers are valid here, so the flag is the only thing to refuse.
  EXPECT_EQ(ce::MultiByteToWideChar(1252, 1, "abc", 3, units, 8), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidFlags);
  char replacement = '#';
  // UTF-8 accepts no default character, even for text that would not need it.
  EXPECT_EQ(ce::WideCharToMultiByte(65001, 0, text, 3, bytes, 8, &replacement, nullptr), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidParameter);
}

TEST(SystemConverter, SizesCountTheNulOfMeasuredTextAndShortBuffersFail) {
  const char16_t text[] = u"d\u00E9j\u00E0";
  // Length -1 counts the NUL: four letters and the NUL make 5 bytes.
  EXPECT_EQ(ce::WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);
  // In UTF-8 the two accented letters take 2 bytes each, so 1 + 2 + 1 + 2 + 1 = 7.
  EXPECT_EQ(ce::WideCharToMultiByte(65001, 0, text, -1, nullptr, 0, nullptr, nullptr), 7);
  char bytes[8] = {};
  EXPECT_EQ(ce::WideCharToMultiByte(1252, 0, text, -1, bytes, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(bytes, "d\xE9j\xE0");
  ce::SetLastError(0);
  // One byte short. The converter first counts the 5 bytes needed, then fails instead of writing a
  // cut text.
  EXPECT_EQ(ce::WideCharToMultiByte(1252, 0, text, -1, bytes, 4, nullptr, nullptr), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInsufficientBuffer);
  char16_t units[4];
  EXPECT_EQ(ce::MultiByteToWideChar(1251, 0, "\xC6\xC6\xC6", 3, units, 2), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInsufficientBuffer);
  // The measured source is one letter and its NUL, hence 2 units.
  EXPECT_EQ(ce::MultiByteToWideChar(1251, 0, "\xC6", -1, units, 4), 2);
  EXPECT_EQ(units[0], u'\u0416');
  EXPECT_EQ(units[1], u'\0');
}

TEST(SystemConverter, ReportsTheDefaultCharacterItUsed) {
  const char16_t text[] = u"a\u4E00";
  char bytes[4];
  ce::BOOL used = ce::kFalse;
  char replacement = '#';
  EXPECT_EQ(ce::WideCharToMultiByte(1252, 0, text, 2, bytes, 4, &replacement, &used), 2);
  EXPECT_EQ(std::string(bytes, 2), "a#");
  EXPECT_EQ(used, ce::kTrue);
  // The flag still holds true from the call above, so this shows that it is written on every
  // successful conversion, not only when something was replaced.
  EXPECT_EQ(ce::WideCharToMultiByte(1252, 0, text, 1, bytes, 4, nullptr, &used), 1);
  EXPECT_EQ(used, ce::kFalse);
}

TEST(SystemCodePages, EveryKnownNumberIsFoundAndNoOther) {
  std::set<int> found;
  // The range runs past 16 bits, so a lookup that cut its number down would be caught: 66788 would
  // find 1252 and fail the comparison of numbers.
  for (ce::UINT number = 0; number <= 0x1FFFF; ++number) {
    const ce::HostCodePage* page = ce::FindHostCodePage(number);
    if (page == nullptr) continue;
    EXPECT_EQ(page->number, number == 0 ? 1252u : number);
    found.insert(ce::HostCodePageIndex(*page));
  }
  // The set holds each index once, though 0 and 1252 both lead to the same entry. A full set means
  // that no entry of the table is out of the lookup's reach.
  EXPECT_EQ(found.size(), static_cast<size_t>(ce::kHostCodePageCount));
}

// Pieces of 16 bytes and of 4 KiB, as short strings and long texts come: each converts as its
// characters convert one at a time. The bytes hold every value, the units every unit (lone
// surrogates and pairs, which no single-byte code page holds, included).
TEST(SystemConverter, PiecesConvertAsTheirCharactersDoOneByOne) {
  // The fixed seed makes a failure repeat. The bytes are filled up to 12288, which gives three
  // long pieces or 768 short ones.
  std::mt19937 random(17);
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  while (bytes.size() < 3 * 4096) bytes += static_cast<char>(random());
  std::u16string units;
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) units += static_cast<char16_t>(unit);
  // Shuffling puts units with and without a byte side by side, and surrogates where they may or
  // may not form pairs.
  std::shuffle(units.begin(), units.end(), random);
  // These two pairs are guaranteed: after the 65,536 single units they form a last piece of 4
  // units at either piece size.
  units += u"\U0001F600\U00010000";
  for (ce::UINT codePage : {1251u, 1252u, 1253u, 1256u}) {
    SCOPED_TRACE(codePage);
    std::u16string characterOf = AllBytesDecoded(codePage);
    std::string byteOf;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
      std::string one = Encode(codePage, std::u16string(1, static_cast<char16_t>(unit)));
      // byteOf is indexed by unit, so an answer of any other length would shift every entry after
      // it.
      ASSERT_EQ(one.size(), 1u);
      byteOf += one;
    }
    for (size_t piece : {size_t{16}, size_t{4096}}) {
      for (size_t at = 0; at + piece <= bytes.size(); at += piece) {
        std::u16string expected;
        for (size_t i = at; i < at + piece; ++i)
          expected += characterOf[static_cast<uint8_t>(bytes[i])];
        ASSERT_EQ(Decode(codePage, bytes.substr(at, piece)), expected) << piece << "@" << at;
      }
      for (size_t at = 0; at < units.size(); at += piece) {
        std::u16string text = units.substr(at, piece);
        std::string expected;
        for (size_t i = 0; i < text.size(); ++i) {
          // Both halves must lie inside the piece. A pair cut by the piece's end reaches the
          // converter as two lone surrogates, and each becomes its own '?'.
          bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
          expected += pair ? '?' : byteOf[text[i]];
          // Steps over the low half, so that the pair yields one '?' in all.
          i += pair ? 1 : 0;
        }
        ASSERT_EQ(Encode(codePage, text), expected) << piece << "@" << at;
      }
    }
  }
}

TEST(SystemConverter, TablesBuiltOnFirstUseServeThreadsThatAskTogether) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  std::vector<std::u16string> decoded(8);
  std::vector<std::thread> threads;
  // Even threads take 1257 and odd ones 28594, four each, so they meet both on one code page's
  // tables and across two. Each writes only its own element of a vector sized beforehand, which
  // needs no lock.
  for (size_t t = 0; t < decoded.size(); ++t) {
    threads.emplace_back([&, t] { decoded[t] = Decode(t % 2 == 0 ? 1257 : 28594, bytes); });
  }
  // The results may be read only after every join.
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < decoded.size(); ++t) {
    EXPECT_EQ(decoded[t], AllBytesDecoded(t % 2 == 0 ? 1257 : 28594)) << t;
  }
}

// The bytes iconv gives each character of `text` on its own, `replacement` for a character it
// cannot convert and for a lone surrogate.
std::string EncodedCharacterByCharacter(const char* iconvName, const std::u16string& text,
                                        const std::string& replacement) {
  iconv_t converter = iconv_open(iconvName, "UTF-32LE");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    bool high = codePoint >= 0xD800 && codePoint <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      bytes += replacement;
      continue;
    }
    char input[4] = {static_cast<char>(codePoint), static_cast<char>(codePoint >> 8),
                     static_cast<char>(codePoint >> 16), 0};
    char* in = input;
    size_t inLeft = sizeof input;
    char output[16];
    char* out = output;
    size_t outLeft = sizeof output;
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      bytes += replacement;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    } else {
      bytes.append(output, static_cast<size_t>(out - output));
    }
  }
  iconv_close(converter);
  return bytes;
}

// Every unit, in a random order, with characters beyond the BMP and lone surrogates among them:
// in one call, and in pieces of 16 units, each code page gives what iconv gives.
TEST(SystemConverter, MultiByteCodePagesEncodeAsIconvDoesCharacterByCharacter) {
  std::mt19937 random(23);
  std::u16string units;
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) units += static_cast<char16_t>(unit);
  for (int pair = 0; pair < 2000; ++pair) {
    char32_t codePoint = 0x10000 + random() % 0x100000;
    units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  }
  std::shuffle(units.begin(), units.end(), random);
  for (ce::UINT codePage : {932u, 936u, 949u, 950u, 20932u, 51949u, 54936u, 65001u}) {
    SCOPED_TRACE(codePage);
    const char* iconvName = ce::FindHostCodePage(codePage)->iconvName;
    std::string replacement = codePage == 65001 ? "\xEF\xBF\xBD" : "?";
    ASSERT_EQ(Encode(codePage, units), EncodedCharacterByCharacter(iconvName, units, replacement));
    for (size_t at = 0; at + 16 <= 4096; at += 16) {
      std::u16string piece = units.substr(at, 16);
      ASSERT_EQ(Encode(codePage, piece), EncodedCharacterByCharacter(iconvName, piece, replacement))
          << at;
    }
  }
}

}  // namespace
