// The table path's reverse lookup against the scan of the record it replaced: every unit the
// records hold, their neighbours and random units give the same bytes both ways, for plain and
// contextual records and for a record spread over more pages than the lookup keeps; decoding
// gives each byte its record entry, and gives what the byte-by-byte decoder it replaced gave.
#include "codepage/table_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codepage/arabic_shaping.h"
#include "codepage/record_builder.h"

namespace {

// The single-byte code pages whose records the host can build, plain and contextual (1256).
constexpr uint32_t kTableCodePages[] = {437,  850,  866,  874,  1250,  1251,  1252,  1253, 1254,
                                        1255, 1256, 1257, 1258, 20866, 28591, 28595, 28597};

std::vector<TCodePageVorel> TableRecords() {
  std::vector<TCodePageVorel> records;
  for (uint32_t codePage : kTableCodePages) {
    Result<TCodePageVorel> built = BuildCodePageRecord(codePage);
    EXPECT_TRUE(built.ok()) << codePage << ": " << built.error();
    if (built) records.push_back(*built);
  }
  return records;
}

// The previous decoder, kept as the reference: a table built byte by byte and one lookup per
// byte, and the contextual forms as the library still gives them.
std::u16string ReferenceByteToWide(const TCodePageVorel& record, const std::string& text) {
  auto base = [&](uint8_t byte) -> char16_t {
    return byte < 128 ? char16_t{byte} : record.unicode[byte - 128];
  };
  std::u16string wide;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  if (record.blockCount != TCodePageVorel::kBlocks) {
    std::array<char16_t, 256> characterOf;
    for (int byte = 0; byte < 256; ++byte) {
      characterOf[static_cast<size_t>(byte)] = base(static_cast<uint8_t>(byte));
    }
    for (int32_t i = 0; i < length; ++i) wide += characterOf[bytes[i]];
    return wide + u'\0';
  }
  for (int32_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    char16_t letter = base(byte);
    if (letter < 0x0621 || letter > 0x064A) {
      wide += letter;
      continue;
    }
    bool joinableAfter = i + 1 < length && ArabicCanBeJoined(base(bytes[i + 1]));
    bool joinedBefore = i > 0 && ArabicJoinsFollowing(base(bytes[i - 1]));
    int32_t form = joinedBefore ? (joinableAfter ? 256 : 384) : (joinableAfter ? 128 : 0);
    wide += record.unicode[byte + form];
  }
  return wide + u'\0';
}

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

TEST(TableWideToByte, GivesWhatScanningGivesForEveryUnit) {
  // Every unit once, shuffled, after a little ASCII: cut at every remainder of the eight-unit
  // steps, short and whole, and from starts inside and after the ASCII.
  std::u16string units = u"ascii";
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) units += static_cast<char16_t>(unit);
  std::mt19937 random(13);
  std::shuffle(units.begin() + 5, units.end(), random);
  std::vector<std::pair<size_t, size_t>> pieces;  // start, length
  for (size_t start : {size_t{0}, size_t{3}, size_t{5}}) {
    for (size_t length = 1; length <= 17; ++length) pieces.emplace_back(start, length);
    for (size_t cut = 0; cut < 8; ++cut) pieces.emplace_back(start, units.size() - start - cut);
  }
  for (const TCodePageVorel& record : TableRecords()) {
    SCOPED_TRACE(record.codePage);
    // Each unit's byte depends on the unit alone, so one scan serves every piece.
    std::string scanned = ScannedBytes(record, units);
    for (auto [start, length] : pieces) {
      ASSERT_EQ(TableBytes(record, units.substr(start, length)), scanned.substr(start, length))
          << start << "+" << length;
    }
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

TEST(TableByteToWide, GivesWhatTheByteByByteDecoderGave) {
  // Every byte value, then random bytes, cut at the lengths of short and of long texts with every
  // remainder of the eight-byte steps, and from an odd start.
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  std::mt19937 random(11);
  while (bytes.size() < 4096 + 16) bytes += static_cast<char>(random());
  std::vector<size_t> lengths;
  for (size_t length = 1; length <= 17; ++length) lengths.push_back(length);
  for (size_t length = 256; length <= 263; ++length) lengths.push_back(length);
  for (size_t length = 4096; length <= 4103; ++length) lengths.push_back(length);
  for (const TCodePageVorel& record : TableRecords()) {
    SCOPED_TRACE(record.codePage);
    for (size_t start : {size_t{0}, size_t{3}}) {
      for (size_t length : lengths) {
        std::string text = bytes.substr(start, length);
        std::u16string wide(length + 1, u'#');
        auto size = static_cast<int32_t>(length);
        ASSERT_EQ(TableByteToWide(record, text.data(), size, wide.data(), size), size + 1);
        ASSERT_EQ(wide, ReferenceByteToWide(record, text)) << start << "+" << length;
      }
    }
  }
}

}  // namespace
