// Tests of the UTF-16 conversion entry points: which converter serves each code page, size
// queries, Arabic shaping, and the table paths against the system converter.
#include "codepage/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "codepage/code_page_file.h"
#include "codepage/dstring_convert.h"
#include "codepage/record_builder.h"
#include "codepage/table_conversion.h"
#include "platform/ce/code_page_conversion.h"
#include "platform/device/control.h"
#include "strings/dstring.h"
#include "testing/test_support.h"

namespace {

// Converts as a caller would: a size query, then the conversion with that capacity and one more
// byte for the NUL. The methods differ on whether their count includes the NUL, so the text is cut
// at the first NUL instead, and an input holding U+0000 would come back short. A query answering 0
// makes the second call a query too, and the check on its result fails.
std::string ToBytes(const TCodePageTable* registry, uint32_t codePage, const std::u16string& text) {
  auto length = static_cast<int32_t>(text.size());
  int32_t size = WideToMultiByte(registry, codePage, text.data(), length, nullptr, 0);
  std::string bytes(static_cast<size_t>(size) + 1, '#');
  int32_t result = WideToMultiByte(registry, codePage, text.data(), length, bytes.data(), size);
  EXPECT_GT(result, 0);
  return bytes.substr(0, bytes.find('\0'));
}

// The counterpart of ToBytes, with the same cut at the first NUL, so the bytes must hold no zero.
// The '#' filling shows up in the result if no NUL was written.
std::u16string ToWide(const TCodePageTable* registry, uint32_t codePage, const std::string& bytes) {
  auto length = static_cast<int32_t>(bytes.size());
  int32_t size = MultiByteToWide(registry, codePage, bytes.data(), length, nullptr, 0);
  std::u16string text(static_cast<size_t>(size) + 1, u'#');
  int32_t result = MultiByteToWide(registry, codePage, bytes.data(), length, text.data(), size);
  EXPECT_GT(result, 0);
  return text.substr(0, text.find(u'\0'));
}

TEST(WideToMultiByte, Utf8GoesThroughTheLibrarysCodec) {
  const char16_t text[] = u"A\u00F1o";
  // One byte for A, two for U+00F1 and one for o: the codec's count leaves out the NUL.
  EXPECT_EQ(WideToMultiByte(g_codePages, 65001, text, 3, nullptr, 0), 4);
  char out[6] = "#####";
  EXPECT_EQ(WideToMultiByte(g_codePages, 65001, text, 3, out, 5), 4);
  EXPECT_EQ(std::string(out, 5), std::string("\x41\xC3\xB1\x6F\0", 5));
  // The pair encodes to four bytes but the query answers 7, so a size query promises enough room,
  // not the exact count.
  const char16_t pair[] = u"\xD83D\xDE00";
  EXPECT_EQ(WideToMultiByte(g_codePages, 65001, pair, 2, nullptr, 0), 7);
  EXPECT_EQ(ToBytes(g_codePages, 65001, pair), "\xF0\x9F\x98\x80");
  // A high surrogate without its partner becomes '?' and the unit after it is kept. The literal is
  // in two parts because A is a hex digit and would be read into the escape.
  EXPECT_EQ(ToBytes(g_codePages, 65001,
                    u"\xD800"
                    u"A"),
            "?A");
  // Here the text ends where the partner should follow.
  EXPECT_EQ(ToBytes(g_codePages, 65001, u"A\xD800"), "A?");
  // A measured length is the system converter's work.
  EXPECT_EQ(WideToMultiByte(g_codePages, 65001, text, -1, nullptr, 0), 5);
}

TEST(WideToMultiByte, AnEmptyTextGivesAnEmptyString) {
  char out[2] = {'#', '#'};
  EXPECT_EQ(WideToMultiByte(g_codePages, 1252, u"", 0, out, 1), 1);
  EXPECT_EQ(out[0], '\0');
  char16_t wide[2] = {u'#', u'#'};
  // The length decides, not the bytes: "abc" with length 0 gives an empty text, and the 1 counts
  // its NUL.
  EXPECT_EQ(MultiByteToWide(g_codePages, 1252, "abc", 0, wide, 1), 1);
  EXPECT_EQ(wide[0], u'\0');
}

TEST(WideToMultiByte, OtherCodePagesGoThroughTheSystemConverter) {
  // The system gives U+20AC its 1252 byte 0x80, and '?' for U+4E00, which 1252 does not have.
  EXPECT_EQ(ToBytes(g_codePages, 1252, u"caf\u00E9 \u20AC\u4E00"), "caf\xE9 \x80?");
  EXPECT_EQ(ToBytes(g_codePages, 0, u"\u00E9"), "\xE9");
  EXPECT_EQ(ToBytes(g_codePages, 1251, u"\u0416"), "\xC6");
  EXPECT_EQ(ToWide(g_codePages, 1251, "\xC6"), u"\u0416");
  // Two bytes make one unit here, which the one-unit-per-byte tables could not express.
  EXPECT_EQ(ToWide(g_codePages, 932, "\x93\xFA"), u"\u65E5");
}

TEST(WideToMultiByte, TheLastResortServesOnlyCodePagesTheSystemDoesNotKnow) {
  // 999 and the UTF-16 identifiers are unknown to the system: one byte per unit.
  EXPECT_EQ(ToBytes(g_codePages, 999, u"\u00E9\u20AC\u0100"), "\xE9??");
  // Real UTF-16 bytes would have a zero after 'a', and ToBytes would return just "a".
  EXPECT_EQ(ToBytes(g_codePages, 1200, u"ab"), "ab");
  EXPECT_EQ(ToWide(g_codePages, 999, "\xE9"), u"\u00E9");
  // A known code page with a buffer too small fails instead of copying bytes.
  const char16_t text[] = u"\u0416\u0416\u0416";
  char out[4] = {'#', '#', '#', '#'};
  // The system's 0 must stand, since it knows 1251. Its method still writes a NUL at out[0], so
  // the caller finds an empty text and not the '#' filling.
  EXPECT_EQ(WideToMultiByte(g_codePages, 1251, text, 3, out, 2), 0);
  EXPECT_EQ(out[0], '\0');
  char16_t wide[4];
  EXPECT_EQ(MultiByteToWide(g_codePages, 1251, "\xC6\xC6\xC6", 3, wide, 2), 0);
}

TEST(FallbackConversion, CopiesBytesAndReplacesWhatOneByteCannotHold) {
  char16_t wide[2];
  // One byte fits a capacity of 1, and the NUL goes to wide[1]; the result 2 counts both.
  EXPECT_EQ(FallbackByteToWide("\xE9", 1, wide, 1), 2);
  EXPECT_EQ(wide[0], u'\u00E9');
  char out[4];
  // U+0100 is the first unit that one byte cannot hold and U+00FF the last that it can.
  const char16_t text[] = u"\u20AC\u0100\u00FF";
  EXPECT_EQ(FallbackWideToByte(text, 3, nullptr, 0), 4);
  // Three units do not fit a capacity of 2, so nothing is converted; a capacity of 3 is enough,
  // with out[3] taking the NUL.
  EXPECT_EQ(FallbackWideToByte(text, 3, out, 2), 0);
  EXPECT_EQ(FallbackWideToByte(text, 3, out, 3), 4);
  EXPECT_EQ(std::string(out, 4), std::string("??\xFF\0", 4));
}

TEST(MultiByteToWide, Utf8IsShapedAsArabicAfterDecoding) {
  // Three behs in a row take the initial, medial and final forms in turn.
  EXPECT_EQ(ToWide(g_codePages, 65001, "\xD8\xA8\xD8\xA8\xD8\xA8"), u"\uFE91\uFE92\uFE90");
  EXPECT_EQ(ToWide(g_codePages, 65001, "\xEF\xBA\x8F"), u"\uFE8F");  // U+FE8F alone
  EXPECT_EQ(ToWide(g_codePages, 65001, "\xEF\xBA\x91"), u"\uFE8F");  // an initial form alone
  // Text without Arabic letters must come through the shaping step unchanged.
  EXPECT_EQ(ToWide(g_codePages, 65001, "caf\xC3\xA9"), u"caf\u00E9");
}

TEST(MultiByteToWide, SizeQueriesAnswerWhatTheConversionWrites) {
  // Malformed input, where counting and writing could most easily disagree: a lone continuation
  // byte, a lead byte at the end, a sequence broken off by a letter, stray continuation bytes
  // after a whole character, and an overlong form.
  for (std::string bytes : {"\x80", "a\xC3",
                            "\xE2\x82"
                            "A",
                            "\xF0\x9F\x98\x80\x80\xBF", "\xC0\xAF"}) {
    SCOPED_TRACE(bytes);
    auto length = static_cast<int32_t>(bytes.size());
    int32_t size = MultiByteToWide(g_codePages, 65001, bytes.data(), length, nullptr, 0);
    std::u16string text(static_cast<size_t>(size) + 1, u'#');
    EXPECT_EQ(MultiByteToWide(g_codePages, 65001, bytes.data(), length, text.data(), size), size);
    // The first NUL must sit exactly at the size, so the decoder's count leaves it out and no zero
    // unit comes earlier.
    EXPECT_EQ(text.find(u'\0'), static_cast<size_t>(size));
  }
}

TEST(MultiByteToWide, ShapingStaysInsideTheBuffer) {
  // Three letters into room for two: only the two written units are shaped.
  char16_t wide[4] = {u'#', u'#', u'#', u'#'};
  // The result is nonzero although the text was cut, so the chain stops here and the system
  // converter does not run.
  EXPECT_EQ(MultiByteToWide(g_codePages, 65001, "\xD8\xA8\xD8\xA8\xD8\xA8", 6, wide, 2), 3);
  EXPECT_EQ(wide[0], u'\uFE91');
  // The second letter takes the final form, not the medial U+FE92, because shaping does not see
  // the third letter.
  EXPECT_EQ(wide[1], u'\uFE90');
  // Nothing is written past the capacity; a text cut short gets no NUL here.
  EXPECT_EQ(wide[2], u'#');
}

TEST(WideCharToByte, WithoutARecordTheCharacterStaysAsItIs) {
  EXPECT_EQ(WideCharToByte(g_codePages, u'\u00E9', 1252), 0xE9);
  // A record would give '?' for this unit; without one, the result is the unit itself and larger
  // than a byte.
  EXPECT_EQ(WideCharToByte(g_codePages, u'\u263A', 1252), 0x263A);
  EXPECT_EQ(WideCharToByte(u'A', 0), 'A');
  // Any code page below 1 stands for the default one, negative numbers included.
  EXPECT_EQ(WideCharToByte(u'\u0416', -5), 0x0416);
}

// The table paths, with records the table generator builds from the host converter.
class TableConversion : public ::testing::Test {
 protected:
  // Takes the records through the file format and the loader, so the tests use them as a program
  // would. 1251 and 1252 are plain; 1256 has the five blocks of contextual forms. A fatal failure
  // here keeps the test body from running.
  void SetUp() override {
    std::vector<TCodePageVorel> records;
    for (uint32_t codePage : {1251u, 1252u, 1256u}) {
      Result<TCodePageVorel> built = BuildCodePageRecord(codePage);
      ASSERT_TRUE(built.ok()) << built.error();
      const TCodePageVorel& record = *built;
      records.push_back(record);
    }
    TempFile file(EncodeCodePageFile(records));
    Result<int32_t> loaded = LoadCodePageFile(registry_, file.path());
    // The -1 stands in for a failed load, so one comparison checks both success and the count of
    // three records.
    ASSERT_EQ(loaded.ok() ? *loaded : -1, 3) << loaded.error();
  }
  // Each test gets its own fixture object, so a test may insert, change or remove records without
  // affecting the others.
  TCodePageTable registry_;
};

TEST_F(TableConversion, SingleByteTablesAgreeWithTheSystemConverterOnEveryByte) {
  for (uint32_t codePage : {1251u, 1252u}) {
    SCOPED_TRACE(codePage);
    std::string all;
    // Zero is left out because ToWide would cut the text there.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    std::u16string table = ToWide(&registry_, codePage, all);
    // A null registry has no records, so the same call goes to the system converter.
    EXPECT_EQ(table, ToWide(nullptr, codePage, all));
    EXPECT_EQ(ToBytes(&registry_, codePage, table), all);
  }
  EXPECT_EQ(ToBytes(&registry_, 1251, u"\u0416\u4E00"), "\xC6?");
  EXPECT_EQ(WideCharToByte(&registry_, u'\u0416', 1251), 0xC6);
  EXPECT_EQ(WideCharToByte(&registry_, u'\u4E00', 1251), '?');
  // This overload does not replace 0 by the default code page. No record has that number, so the
  // unit comes back as it is.
  EXPECT_EQ(WideCharToByte(&registry_, u'\u00E9', 0), 0xE9);
}

TEST_F(TableConversion, TableMethodsCountOneUnitPerByte) {
  const char16_t text[] = u"\u0416\u0416\u0416";
  const TCodePageVorel& record = registry_.At(registry_.Find(1251));
  // The query counts the NUL and gives 4, while the conversion below returns 3 without it.
  // Decoding counts it in both cases.
  EXPECT_EQ(TableWideToByte(record, text, 3, nullptr, 0), 4);
  EXPECT_EQ(TableWideToByte(record, text, -1, nullptr, 0), 4);
  char out[4];
  EXPECT_EQ(TableWideToByte(record, text, 3, out, 2), 0);
  EXPECT_EQ(TableWideToByte(record, text, 3, out, 3), 3);
  EXPECT_STREQ(out, "\xC6\xC6\xC6");
  char16_t wide[4];
  EXPECT_EQ(TableByteToWide(record, "\xC6\xC6", 2, nullptr, 0), 3);
  EXPECT_EQ(TableByteToWide(record, "\xC6\xC6", 2, wide, 1), 0);
  EXPECT_EQ(TableByteToWide(record, "\xC6\xC6", 2, wide, 2), 3);
  EXPECT_EQ(wide[2], u'\0');
}

TEST_F(TableConversion, ArabicTablesShapeByNeighbouringBytesAndMapFormsBack) {
  // beh beh beh, alef beh, beh space beh
  EXPECT_EQ(ToWide(&registry_, 1256, "\xC8\xC8\xC8"), u"\uFE91\uFE92\uFE90");
  // Alef does not join the letter after it, so beh has no joined neighbour and takes its isolated
  // form. Alef itself reads the initial block, entry 199 + 128 = 327, which holds its isolated
  // form U+FE8D.
  EXPECT_EQ(ToWide(&registry_, 1256, "\xC7\xC8"), u"\uFE8D\uFE8F");
  // A space joins on neither side, so both letters stay isolated.
  EXPECT_EQ(ToWide(&registry_, 1256, "\xC8 \xC8"), u"\uFE8F \uFE8F");
  // The forms of byte 0xC8 (200) are entries 328, 456 and 584. Each leaves 72 under & 127, and 72
  // + 128 is 200 again.
  EXPECT_EQ(ToBytes(&registry_, 1256, u"\uFE91\uFE92\uFE90\u0628"), "\xC8\xC8\xC8\xC8");
  // Without the table, the system converter maps the forms back the same way.
  EXPECT_EQ(ToBytes(nullptr, 1256, u"\uFE91\uFE92\uFE90\u0628"), "\xC8\xC8\xC8\xC8");
}

TEST_F(TableConversion, ARecordWithABadBlockCountFallsBackToTheSystem) {
  TCodePageVorel record = registry_.At(registry_.Find(1251));
  record.codePage = 1250;
  // Neither 1 nor 5, so the registry must not hand this record out. Its characters are still those
  // of 1251: if it were used, 0xC6 would give U+0416.
  record.blockCount = 3;
  registry_.Insert(&record, -1);
  EXPECT_EQ(ToWide(&registry_, 1250, "\xC6"), u"\u0106");  // 1250's own character
  // Called directly, the table method still reads no further than the record's five blocks.
  record.blockCount = 0xFFFFFFFF;
  EXPECT_EQ(TableCharToByte(record, u'\u0416'), 0xC6);
  EXPECT_EQ(TableCharToByte(record, u'\u4E00'), '?');
}

// Every unit, through the lookup built when the record was loaded, gives the byte the record's own
// tables give; a record changed in place after its loading is read as it now is, and a record
// loaded where a removed one was is not read through the removed one's lookup.
TEST_F(TableConversion, TheLookupBuiltAtLoadingFollowsTheRecord) {
  std::u16string every;
  // Starts at 1 because ToBytes cuts at a NUL. Surrogates are included, as the table path converts
  // each unit by itself.
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) every += static_cast<char16_t>(unit);
  for (uint32_t codePage : {1251u, 1252u, 1256u}) {
    SCOPED_TRACE(codePage);
    const TCodePageVorel& record = registry_.At(registry_.Find(codePage));
    // Without this check the conversion could pass by building a lookup of its own and never use
    // the one from loading.
    ASSERT_NE(registry_.ReverseLookup(record), nullptr);
    std::string expected;
    for (char16_t unit : every) expected += static_cast<char>(TableCharToByte(record, unit));
    EXPECT_EQ(ToBytes(&registry_, codePage, every), expected);
  }
  TCodePageVorel& cyrillic = registry_.At(registry_.Find(1251));
  cyrillic.unicode[0x46] = u'\u4E00';  // byte 0xC6 now stands for U+4E00
  // The lookup no longer matches the record, so the registry withholds it and the conversion works
  // from the record.
  EXPECT_EQ(registry_.ReverseLookup(cyrillic), nullptr);
  // Entry 0x46 was the only one for U+0416, so that letter now gives '?'.
  EXPECT_EQ(ToBytes(&registry_, 1251, u"\u4E00\u0416"), "\xC6?");
  // A copy, because cyrillic refers to the registry's own record, which the next line removes.
  TCodePageVorel changed = cyrillic;
  registry_.RemoveAt(registry_.Find(1251));
  ASSERT_TRUE(registry_.LoadCodePage([&changed](TCodePageVorel& filled) {
    filled = changed;
    return true;
  }));
  EXPECT_EQ(ToBytes(&registry_, 1251, u"\u4E00\u0416"), "\xC6?");
}

class AssignUtf16Test : public DeviceTest {};

TEST_F(AssignUtf16Test, ConvertsIntoTheStringsCodePage) {
  DString text;
  // The new string holds UTF-8: U+2013 takes three bytes here and the single byte 0x96 once the
  // code page is 1252.
  AssignUtf16(text, u"Windows CE 4.20 \u2013 Navigator", -1);
  EXPECT_STREQ(text.Text(), "Windows CE 4.20 \xE2\x80\x93 Navigator");
  text.SetCodePage(1252);
  AssignUtf16(text, u"caf\u00E9\u2013", 5);
  EXPECT_STREQ(text.Text(), "caf\xE9\x96");
  AssignUtf16(text, u"abc", 0);
  EXPECT_STREQ(text.Text(), "");
  // Gives the string some text first, so that the null source can be seen to empty it.
  text.AssignText("x");
  AssignUtf16(text, nullptr, 3);
  EXPECT_STREQ(text.Text(), "");
}

TEST_F(AssignUtf16Test, AFailingConversionLeavesAMarker) {
  DString text;
  // UTF-8 would go through the library's own codec; 1251 needs the system call that is made to
  // fail.
  text.SetCodePage(1251);
  sim::FailCall("WideCharToMultiByte");
  AssignUtf16(text, u"\u0416", 1);
  EXPECT_STREQ(text.Text(), "utf16 error!");
}

}  // namespace
