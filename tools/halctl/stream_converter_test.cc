// The streaming converter against the whole-text conversion convert used before it streamed
// (kept here as the reference): every direction fed in blocks of 1..16 bytes, so that every
// character of realistic, malformed and random text is split at every offset, gives the same bytes;
// also where a registry record decodes the text.
#include "tools/halctl/stream_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "strings/dstring.h"
#include "tools/codepage_table/record_builder.h"

namespace {

// The conversion as a whole text: each NUL-free piece through DString, the NULs passed through.
std::string ReferenceConvert(const std::string& input, int32_t from, int32_t to) {
  std::string output;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = std::min(input.find('\0', start), input.size());
    DString piece(input.substr(start, end - start).c_str());
    piece.ConvertCodePage(from, to);
    EXPECT_EQ(piece.CodePage(), to);
    output.append(piece.Text(), static_cast<size_t>(piece.Length()));
    if (end < input.size()) output += '\0';
    start = end + 1;
  }
  return output;
}

// `input` fed in blocks of `blockSize` bytes to a converter that converts at that size.
Result<std::string> Streamed(const std::string& input, int32_t from, int32_t to, size_t blockSize,
                             size_t longestUnsplit = 1024) {
  std::string output;
  StreamConverter converter(
      from, to, "input",
      [&output](std::string_view bytes) {
        output.append(bytes);
        return true;
      },
      blockSize, longestUnsplit);
  for (size_t start = 0; start < input.size(); start += blockSize) {
    Result<bool> going = converter.Add(std::string_view(input).substr(start, blockSize));
    if (!going) return Failure{going.error()};
  }
  Result<bool> finished = converter.Finish();
  if (!finished) return Failure{finished.error()};
  return output;
}

constexpr int32_t kUtf8 = 65001;

const std::string kCyrillic =
    "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
    "ЖивётЖужжитЖёлтыйЖук€ЁЖ 10°C №5 «ёлка»\r\n";
// Joined letters in words longer than a block, a presentation form and tatweel among them.
const std::string kArabic =
    "مرحبا بالعالم، كيف حالك؟\nالمستشفياتوالمدارسوالجامعات "
    "\xEF\xBB\xB7\xEF\xBA\x8D\xD9\x80\xD8\xA8 لا";
const std::string kJapanese = "日本語のテキスト、ソフトウェア表示。ｶﾀｶﾅ ABC 予定\n漢字";
const std::string kChinese = "中文文本，欧元€和表情😀以及𠀀字。\n简体";
// Overlong, truncated and surrogate forms, stray continuations, 4-byte forms and bytes no UTF-8
// text holds, next to letters and ASCII.
const std::string kMalformedUtf8 =
    "\xE0\x80\xE0\x80"
    "A\xF0\x90\x80\xC3(\xED\xA0\x80\xED\xB0\x80\xC0\x80\xE2\x82"
    "\xD0\x96\x80\x80\xF4\x90\x80\x80\xFF\xFE\xF0\x9F\x98\x80\xD0\xE2\x82\xAC";

std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

std::string RandomBytes(unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(1500, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Direction {
  int32_t from;
  int32_t to;
  std::string realistic;  // UTF-8, given in `from` by the reference conversion
};

const std::vector<Direction>& Directions() {
  static const std::vector<Direction> directions = {
      {kUtf8, 1251, kCyrillic + kMalformedUtf8},
      {1251, kUtf8, kCyrillic},
      {kUtf8, 1256, kArabic + kMalformedUtf8},
      {1256, kUtf8, kArabic},
      {kUtf8, 932, kJapanese},
      {932, kUtf8, kJapanese},
      {20932, kUtf8, kJapanese},
      {949, kUtf8, "한국어 텍스트입니다\n"},
      {54936, kUtf8, kChinese},
      {kUtf8, 54936, kChinese + kArabic + kMalformedUtf8},
      {kUtf8, kUtf8, kArabic + kMalformedUtf8},
      {1252, 850, "Grüße, café 10°C Ångström\n"},
  };
  return directions;
}

TEST(StreamConverter, EqualsTheWholeConversionInBlocksOfEverySize) {
  for (const Direction& direction : Directions()) {
    std::string realistic = ReferenceConvert(direction.realistic, kUtf8, direction.from);
    for (const std::string& input :
         {realistic, EveryByte(), RandomBytes(static_cast<unsigned>(direction.from))}) {
      std::string whole = ReferenceConvert(input, direction.from, direction.to);
      for (size_t blockSize = 1; blockSize <= 16; ++blockSize) {
        Result<std::string> streamed = Streamed(input, direction.from, direction.to, blockSize);
        ASSERT_TRUE(streamed) << streamed.error();
        ASSERT_EQ(*streamed, whole) << direction.from << " to " << direction.to << " in blocks of "
                                    << blockSize << " from " << input.substr(0, 20);
      }
    }
  }
}

TEST(StreamConverter, EqualsTheWholeConversionOverManyChunks) {
  // Chunks end at the last place to split before their size, or for a longer run of joined
  // Arabic letters after it.
  std::string run;
  for (size_t i = 0; i < StreamConverter::kChunkSize; ++i) run += "\xD8\xA8";
  for (const Direction& direction : Directions()) {
    std::string text;
    while (text.size() < 2 * StreamConverter::kChunkSize) text += direction.realistic;
    std::string input = ReferenceConvert(text + run + text, kUtf8, direction.from);
    Result<std::string> streamed =
        Streamed(input, direction.from, direction.to, StreamConverter::kBlockSize);
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_TRUE(*streamed == ReferenceConvert(input, direction.from, direction.to))
        << direction.from << " to " << direction.to;
  }
}

// A record of the global registry for the length of a test.
class RegistryRecord {
 public:
  explicit RegistryRecord(uint32_t codePage) : codePage_(codePage) {
    Result<TCodePageVorel> record = BuildCodePageRecord(codePage);
    loaded_ = record && g_codePages->LoadCodePage([&record](TCodePageVorel& slot) {
      slot = *record;
      return true;
    });
  }
  ~RegistryRecord() { g_codePages->RemoveAt(g_codePages->Find(codePage_)); }
  RegistryRecord(const RegistryRecord&) = delete;
  RegistryRecord& operator=(const RegistryRecord&) = delete;
  bool loaded() const { return loaded_; }

 private:
  uint32_t codePage_;
  bool loaded_ = false;
};

TEST(StreamConverter, SplitsTextARecordDecodesWhereItsLettersDoNotJoin) {
  std::string arabic = ReferenceConvert(kArabic, kUtf8, 1256);
  RegistryRecord record(1256);
  ASSERT_TRUE(record.loaded());
  std::string whole = ReferenceConvert(arabic, 1256, kUtf8);
  for (size_t blockSize = 1; blockSize <= 16; ++blockSize) {
    Result<std::string> streamed = Streamed(arabic, 1256, kUtf8, blockSize);
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_EQ(*streamed, whole) << "in blocks of " << blockSize;
  }
}

TEST(StreamConverter, HoldsTextWithNoPlaceToSplitOnlyUpToItsBound) {
  // Joined Arabic letters shape each other, so a run of them never splits.
  std::string run;
  for (int i = 0; i < 40; ++i) run += "\xD8\xA8";
  Result<std::string> held = Streamed(run, kUtf8, 1256, 1, 80);
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(*held, ReferenceConvert(run, kUtf8, 1256));
  Result<std::string> tooLong = Streamed(run + "\xD8\xA8", kUtf8, 1256, 1, 80);
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error(), "input: a text with no place to split it too long (over 80 bytes)");
}

TEST(StreamConverter, StopsWhenTheSinkRefuses) {
  int calls = 0;
  StreamConverter converter(1252, kUtf8, "input", [&calls](std::string_view) {
    ++calls;
    return false;
  });
  Result<bool> going = converter.Add("caf\xE9");
  ASSERT_TRUE(going);
  EXPECT_TRUE(*going);  // held: less than a block
  going = converter.Finish();
  ASSERT_TRUE(going);
  EXPECT_FALSE(*going);
  EXPECT_EQ(calls, 1);
}

}  // namespace
