// The streaming conversion against the whole-text conversion (the converters over each NUL-free
// stretch, as a DString converts it): every direction fed in blocks of 1..16 bytes, so that every
// character of realistic, malformed and random text is split at every offset, gives the same
// bytes; also over many chunks and where a registry record converts the text. And what each call
// reports: invalid input apart from input that ends inside a character.
#include "codepage/code_page_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/record_builder.h"
#include "codepage/text_conversion.h"
#include "strings/dstring.h"

namespace {

// One NUL-free stretch converted whole, step for step as DString::ConvertTo converts (which
// leaves a text in the code page it is in as it is).
std::string ReferencePiece(const std::string& piece, uint32_t from, uint32_t to) {
  auto length = static_cast<int32_t>(piece.size());
  if (length == 0) return {};
  std::vector<char16_t> wide(piece.size() + 1, u'\0');
  int32_t units = std::min(
      MultiByteToWide(g_codePages, from, piece.data(), length, wide.data(), length), length);
  while (units > 0 && wide[static_cast<size_t>(units) - 1] == u'\0') --units;
  int32_t size = WideToMultiByte(g_codePages, to, wide.data(), units, nullptr, 0);
  std::vector<char> bytes(static_cast<size_t>(size) + 10, '\0');
  WideToMultiByte(g_codePages, to, wide.data(), units, bytes.data(), size + 10);
  return bytes.data();
}

// The conversion as a whole text: each NUL-free piece on its own, the NULs passed through. Where
// the code pages differ, DString gives the same.
std::string ReferenceConvert(const std::string& input, int32_t from, int32_t to) {
  std::string output;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = std::min(input.find('\0', start), input.size());
    std::string piece = input.substr(start, end - start);
    std::string converted =
        ReferencePiece(piece, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    if (from != to) {
      DString string(piece.c_str());
      string.ConvertCodePage(from, to);
      EXPECT_EQ(std::string(string.Text(), static_cast<size_t>(string.Length())), converted);
    }
    output += converted;
    if (end < input.size()) output += '\0';
    start = end + 1;
  }
  return output;
}

struct Streamed {
  std::string output;
  StreamReport last;  // of Finish
  bool anyInvalid = false;
};

// `input` fed in blocks of `blockSize` bytes.
Result<Streamed> Stream(const std::string& input, int32_t from, int32_t to, size_t blockSize,
                        size_t longestHeld = 1024) {
  Result<std::unique_ptr<CodePageStream>> stream = CodePageStream::Open(
      g_codePages, static_cast<uint32_t>(from), static_cast<uint32_t>(to), longestHeld);
  if (!stream) return stream.failure();
  Streamed streamed;
  for (size_t start = 0; start < input.size(); start += blockSize) {
    Result<StreamReport> report =
        (*stream)->Convert(std::string_view(input).substr(start, blockSize), streamed.output);
    if (!report) return report.failure();
    streamed.anyInvalid = streamed.anyInvalid || report->invalid;
  }
  Result<StreamReport> finished = (*stream)->Finish(streamed.output);
  if (!finished) return finished.failure();
  streamed.last = *finished;
  streamed.anyInvalid = streamed.anyInvalid || finished->invalid;
  return streamed;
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

TEST(CodePageStream, EqualsTheWholeConversionInBlocksOfEverySize) {
  for (const Direction& direction : Directions()) {
    std::string realistic = ReferenceConvert(direction.realistic, kUtf8, direction.from);
    for (const std::string& input :
         {realistic, EveryByte(), RandomBytes(static_cast<unsigned>(direction.from))}) {
      std::string whole = ReferenceConvert(input, direction.from, direction.to);
      for (size_t blockSize = 1; blockSize <= 16; ++blockSize) {
        Result<Streamed> streamed = Stream(input, direction.from, direction.to, blockSize);
        ASSERT_TRUE(streamed) << streamed.error();
        ASSERT_EQ(streamed->output, whole)
            << direction.from << " to " << direction.to << " in blocks of " << blockSize << " from "
            << input.substr(0, 20);
      }
    }
  }
}

TEST(CodePageStream, EqualsTheWholeConversionOverManyChunks) {
  // A run of joined Arabic letters longer than a chunk shapes across chunks.
  std::string run;
  for (size_t i = 0; i < CodePageStream::kChunkSize; ++i) run += "\xD8\xA8";
  for (const Direction& direction : Directions()) {
    std::string text;
    while (text.size() < 2 * CodePageStream::kChunkSize) text += direction.realistic;
    std::string input = ReferenceConvert(text + run + text, kUtf8, direction.from);
    Result<Streamed> streamed =
        Stream(input, direction.from, direction.to, 1024 * 1024, CodePageStream::kLongestHeld);
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_TRUE(streamed->output == ReferenceConvert(input, direction.from, direction.to))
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

TEST(CodePageStream, SplitsTextARecordDecodesWhereItsLettersDoNotJoin) {
  std::string arabic = ReferenceConvert(kArabic, kUtf8, 1256);
  RegistryRecord record(1256);
  ASSERT_TRUE(record.loaded());
  for (auto [from, to, input] :
       {std::tuple{1256, kUtf8, arabic}, std::tuple{kUtf8, 1256, kArabic + kMalformedUtf8}}) {
    std::string whole = ReferenceConvert(input, from, to);
    for (size_t blockSize = 1; blockSize <= 16; ++blockSize) {
      Result<Streamed> streamed = Stream(input, from, to, blockSize);
      ASSERT_TRUE(streamed) << streamed.error();
      ASSERT_EQ(streamed->output, whole) << from << " to " << to << " in blocks of " << blockSize;
    }
  }
}

TEST(CodePageStream, HoldsTextWithNoPlaceToSplitOnlyUpToItsBound) {
  // Double-byte characters none of whose bytes is ASCII never split.
  std::string run;
  for (int i = 0; i < 40; ++i) run += "\x93\xFA";
  Result<Streamed> held = Stream(run, 932, kUtf8, 1, 80);
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(held->output, ReferenceConvert(run, 932, kUtf8));
  Result<Streamed> tooLong = Stream(run + "\x93\xFA", 932, kUtf8, 1, 80);
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error(), "a text with no place to split it too long (over 80 bytes)");
  // Joined Arabic letters in UTF-8 shape across pieces, so any run of them streams.
  std::string letters;
  for (int i = 0; i < 400; ++i) letters += "\xD8\xA8";
  Result<Streamed> shaped = Stream(letters, kUtf8, 1256, 7, 80);
  ASSERT_TRUE(shaped) << shaped.error();
  EXPECT_EQ(shaped->output, ReferenceConvert(letters, kUtf8, 1256));
}

TEST(CodePageStream, TheSameCodePageOnBothSidesConvertsLikeAnyOtherPair) {
  Result<Streamed> utf8 = Stream("caf\xC3\xA9 \xE2\x82 \xFF", kUtf8, kUtf8, 3);
  ASSERT_TRUE(utf8) << utf8.error();
  EXPECT_EQ(utf8->output, "caf\xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD");
  Result<Streamed> greek = Stream("a\xAA", 1253, 1253, 1);  // 0xAA: no character of 1253
  ASSERT_TRUE(greek) << greek.error();
  EXPECT_EQ(greek->output, "a?");
}

// Invalid input apart from input cut at its end, for each kind of decoder; the cut bytes are
// held until the input goes on or ends.
TEST(CodePageStream, ReportsInvalidInputApartFromACutCharacter) {
  struct Case {
    int32_t from;
    std::string input;
    bool invalid;
    bool incomplete;
  };
  const Case cases[] = {
      {kUtf8, "caf\xC3\xA9", false, false},
      {kUtf8, "a\xEF\xBF\xBD", false, false},  // a U+FFFD of the text itself
      {kUtf8, "caf\xC3", false, true},
      {kUtf8, "\xE2\x82", false, true},
      {kUtf8, "\xF0\x9F\x98", false, true},
      {kUtf8, "\xE2\x82(", true, false},
      {kUtf8,
       "\x80"
       "a\xF0\x9F",
       true, true},
      {kUtf8, "\xC0\x80", true, false},                     // overlong
      {kUtf8, std::string("\xE2\x82\0a", 4), true, false},  // a NUL ends a string
      {1252, "caf\xE9\x81", false, false},
      {1253, "a\xAA", true, false},
      {932, "\x93\xFA", false, false},
      {932, "\x93\xFA\x93", false, true},
      {932, "\xA0\x93\xFA", true, false},
      {54936, "\x84\x31\xA4\x37", false, false},  // GB18030's own U+FFFD
      {54936, "\x84\x31\xA4", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    SCOPED_TRACE(c.input);
    Result<Streamed> streamed = Stream(c.input, c.from, kUtf8, 1);
    ASSERT_TRUE(streamed) << streamed.error();
    EXPECT_EQ(streamed->anyInvalid, c.invalid);
    EXPECT_EQ(streamed->last.incomplete, c.incomplete);
    EXPECT_EQ(streamed->output, ReferenceConvert(c.input, c.from, kUtf8));
  }
  // Before the end, the cut character waits: nothing of it is converted yet.
  Result<std::unique_ptr<CodePageStream>> stream = CodePageStream::Open(g_codePages, kUtf8, 1252);
  ASSERT_TRUE(stream);
  std::string output;
  Result<StreamReport> report = (*stream)->Convert("caf\xC3", output);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->incomplete);
  EXPECT_FALSE(report->invalid);
  EXPECT_EQ(output, "caf");
  report = (*stream)->Convert("\xA9", output);
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->incomplete);
  EXPECT_EQ(output, "caf\xE9");
}

TEST(CodePageStream, RefusesACodePageNoConverterKnows) {
  for (auto [from, to] : {std::pair{1252u, 1200u}, std::pair{99u, 65001u}}) {
    Result<std::unique_ptr<CodePageStream>> stream = CodePageStream::Open(g_codePages, from, to);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), "unknown code page " + std::to_string(from == 99 ? 99 : to));
  }
}

}  // namespace
