// The table path's reverse lookup against the scan of the record it replaced: every unit the
// records hold, their neighbours and random units give the same bytes both ways, for plain and
// contextual records and for a record spread over more pages than the lookup keeps; decoding
// gives each byte its record entry.
#include "codepage/table_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/codepage_table/record_builder.h"

namespace {

// What encoding gave before the reverse lookup: the record scanned for each unit.
std::string ScannedBytes(const TCodePageVorel& record, const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) bytes += static_cast<char>(TableCharToByte(record, unit));
  return bytes;
}

std::string TableBytes(const TCodePageVorel& record, const std::u16string& text) {
  std::string bytes(text.size() + 1, '#');
  auto length = static_cast<int32_t>(text.size());
  EXPECT_EQ(TableWideToByte(record, text.data(), length, bytes.data(), length), length);
  EXPECT_EQ(bytes.back(), '\0');
  bytes.pop_back();
  return bytes;
}

// Every unit of the record's blocks and the units either side of it, then random units: all of
// the BMP, and mostly the pages the record uses, shuffled so that no unit stays in ASCII order.
std::u16string Probe(const TCodePageVorel& record) {
  std::u16string text = u"plain ASCII first";
  for (uint16_t unit : record.unicode) {
    for (int delta = -1; delta <= 1; ++delta) text += static_cast<char16_t>(unit + delta);
  }
  std::mt19937 random(record.codePage);
  for (int n = 0; n < 20000; ++n) {
    auto unit = static_cast<char16_t>(random());
    if (n % 2 == 0)
      unit = static_cast<char16_t>((record.unicode[random() % 128] & 0xFF00) | (unit & 0xFF));
    text += unit;
  }
  std::shuffle(text.begin() + 20, text.end(), random);
  return text;
}

TEST(TableWideToByte, GivesWhatScanningTheRecordGives) {
  std::vector<TCodePageVorel> records;
  for (uint32_t codePage : {1250u, 1251u, 1252u, 1253u, 1255u, 1256u}) {
    Result<TCodePageVorel> built = BuildCodePageRecord(codePage);
    ASSERT_TRUE(built.ok()) << built.error();
    const TCodePageVorel& record = *built;
    records.push_back(record);
  }
  // A record whose entries fall in a different page each, more pages than the lookup holds, and
  // whose duplicates must resolve to the highest entry.
  TCodePageVorel spread = records.back();
  spread.codePage = 1;
  for (int index = 0; index < TCodePageVorel::kBlocks * TCodePageVorel::kBlockSize; ++index) {
    spread.unicode[index] = static_cast<uint16_t>((index % 200 + 1) << 8 | (index * 7 & 0xFF));
  }
  records.push_back(spread);
  for (const TCodePageVorel& record : records) {
    SCOPED_TRACE(record.codePage);
    std::u16string text = Probe(record);
    EXPECT_EQ(TableBytes(record, text), ScannedBytes(record, text));
  }
}

TEST(TableByteToWide, GivesEachByteTheCharacterOfTheRecord) {
  Result<TCodePageVorel> built = BuildCodePageRecord(1251);
  ASSERT_TRUE(built.ok()) << built.error();
  const TCodePageVorel& record = *built;
  // Every byte, then random bytes, at lengths that leave every remainder of the eight-byte steps.
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  std::mt19937 random(5);
  while (bytes.size() < 4096 + 7) bytes += static_cast<char>(random() % 255 + 1);
  for (size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{255}, bytes.size()}) {
    std::u16string expected;
    for (size_t i = 0; i < length; ++i) {
      auto byte = static_cast<uint8_t>(bytes[i]);
      expected += byte < 128 ? char16_t{byte} : record.unicode[byte - 128];
    }
    std::u16string wide(length + 1, u'#');
    auto size = static_cast<int32_t>(length);
    EXPECT_EQ(TableByteToWide(record, bytes.data(), size, wide.data(), size), size + 1);
    EXPECT_EQ(wide, expected + u'\0') << length;
  }
}

}  // namespace
