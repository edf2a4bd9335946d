// Tests of the UTF-8 codec against ICU, on every UTF-16 unit, random text and malformed input,
// and against the previous codec on real text, random bytes and units at every capacity, with
// each vector kernel set this machine can run forced in turn (the portable loops among them).
#include "codepage/utf8_codec.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codepage/utf8_kernels.h"
#include "testing/oracles/utf8_codec_oracle.h"
#include "testing/test_support.h"

namespace {

std::string Encode(const std::u16string& text) {
  auto length = static_cast<int32_t>(text.size());
  int32_t size = Utf8Encode(text.data(), length, nullptr, 0);
  std::string bytes(static_cast<size_t>(size) + 1, '\xAA');
  int32_t written = Utf8Encode(text.data(), length, bytes.data(), size);
  bytes.resize(static_cast<size_t>(written));
  return bytes;
}

std::u16string Decode(const std::string& bytes) {
  auto length = static_cast<int32_t>(bytes.size());
  int32_t size = Utf8Decode(bytes.data(), length, nullptr, 0);
  std::u16string text(static_cast<size_t>(size) + 1, u'\xAAAA');
  int32_t stored = -1;
  int32_t written = Utf8Decode(bytes.data(), length, text.data(), size, &stored);
  EXPECT_EQ(written, size) << "a size query must answer what the conversion writes";
  EXPECT_EQ(stored, size);
  if (size > 0) {  // a capacity of 0 is a size query
    EXPECT_EQ(text[static_cast<size_t>(size)], u'\0');
  }
  text.resize(static_cast<size_t>(written));
  return text;
}

std::string IcuEncode(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::string bytes(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
              static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

std::u16string IcuDecode(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string text(bytes.size() + 1, u'\0');
  int32_t length = 0;
  u_strFromUTF8(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

TEST(Utf8Codec, EveryUtf16UnitAgreesWithIcu) {
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    auto unit = static_cast<char16_t>(value);
    std::u16string text(1, unit);
    std::string ours = Encode(text);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      ASSERT_EQ(ours, "?") << value;  // a high surrogate without its partner
    } else if (IsSurrogate(unit)) {
      ASSERT_EQ(ours.size(), 3u) << value;  // a lone low surrogate keeps its three-byte form
      ASSERT_EQ(Decode(ours), text) << value;
    } else {
      ASSERT_EQ(ours, IcuEncode(text)) << value;
      ASSERT_EQ(Decode(ours), text) << value;
    }
  }
}

TEST(Utf8Codec, RandomWellFormedTextAgreesWithIcuBothWays) {
  std::mt19937 generator(20261222);
  auto random = [&] { return static_cast<char32_t>(generator()); };
  std::uniform_int_distribution<uint32_t> kind(0, 4);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    std::uniform_int_distribution<int> length(0, 200);
    for (int i = length(generator); i > 0; --i) {
      uint32_t k = kind(generator);
      char32_t c = k == 0   ? random() % 0x80
                   : k == 1 ? 0x80 + random() % 0x780
                   : k == 2 ? 0x800 + random() % 0xD000
                   : k == 3 ? 0xE000 + random() % 0x2000
                            : 0x10000 + random() % 0x100000;
      if (c == 0) c = 1;
      if (c >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        text += static_cast<char16_t>(c);
      }
    }
    std::string bytes = IcuEncode(text);
    ASSERT_EQ(Encode(text), bytes);
    ASSERT_EQ(Decode(bytes), IcuDecode(bytes));
    ASSERT_EQ(Decode(bytes), text);
  }
}

TEST(Utf8Codec, EncodingPlacesQuestionMarksForUnpairedHighSurrogatesAndKeepsWhatFollows) {
  EXPECT_EQ(Encode(u"\xD800"
                   u"A"),
            "?A");
  EXPECT_EQ(Encode(u"A\xD800"), "A?");
  EXPECT_EQ(Encode(u"\xD800\xD800\xDC00"), "?\xF0\x90\x80\x80");
  EXPECT_EQ(Encode(u"\xDC00"), "\xED\xB0\x80");
  // A size query counts four bytes for a high surrogate and its partner on its own.
  const char16_t pair[] = u"\xD83D\xDE00";
  EXPECT_EQ(Utf8Encode(pair, 2, nullptr, 0), 7);
  EXPECT_GE(Utf8Encode(u"\xD800"
                       u"A",
                       2, nullptr, 0),
            2);
  EXPECT_EQ(Utf8Encode(pair, -1, nullptr, 0), 0);
}

TEST(Utf8Codec, EncodingCutsAfterTheLastWholeSequenceThatFits) {
  const char16_t text[] = u"ab\u00E9\u20AC";  // 1 + 1 + 2 + 3 bytes
  char out[16];
  struct Case {
    int32_t capacity;
    std::string written;
    bool terminated;
  };
  for (const Case& c : {Case{7, "ab\xC3\xA9\xE2\x82\xAC", true}, Case{6, "ab\xC3\xA9", false},
                        Case{3, "ab", false}, Case{4, "ab\xC3\xA9", false}}) {
    SCOPED_TRACE(c.capacity);
    std::fill(std::begin(out), std::end(out), '#');
    EXPECT_EQ(Utf8Encode(text, 4, out, c.capacity), 7);
    EXPECT_EQ(std::string(out, c.written.size()), c.written);
    EXPECT_EQ(out[c.written.size()], c.terminated ? '\0' : '#');
  }
}

// Malformed input, grouped by boundary: each part decodes to U+FFFD and the decoder resumes.
TEST(Utf8Codec, MalformedInputDecodesToReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      // first and last of each length
      {"one byte", std::string("\x00\x7F", 2), std::u16string(u"\0\x7F", 2)},
      {"two bytes", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
      {"three bytes", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
      {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
      {"replacement character itself", "\xEF\xBF\xBD", u"\uFFFD"},
      // overlong forms: the lead alone is replaced, the continuation bytes are stray
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong two-byte maximum", "\xC1\xBF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"four-byte U+FFFD", "\xF0\x8F\xBF\xBD", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // beyond U+10FFFF
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F7", "\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F8..FF", "\xF8\xFE\xFF", u"\uFFFD\uFFFD\uFFFD"},
      // encoded surrogates decode as written
      {"encoded high surrogate", "\xED\xA0\x80", u"\xD800"},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\xDFFF"},
      {"encoded pair", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
      // stray continuation bytes
      {"lone continuation", "\x80", u"\uFFFD"},
      {"continuation run",
       "a\x80\xBF"
       "b",
       u"a\uFFFD\uFFFD"
       "b"},
      // lone and cut leads
      {"two-byte lead then ASCII", "\xC3(", u"\uFFFD("},
      {"three-byte lead, one continuation, ASCII",
       "\xE2\x82"
       "A",
       u"\uFFFD"
       "A"},
      {"three-byte lead then ASCII", "\xE2(\xA1", u"\uFFFD(\uFFFD"},
      {"lead at the end", "a\xC3", u"a\uFFFD"},
      {"three-byte lead cut at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"four-byte lead cut",
       "\xF0\x9F\x98"
       "a",
       u"\uFFFD\uFFFD\uFFFD"
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.text);
  }
}

TEST(Utf8Codec, SizeQueriesCountOneUnitPerCharacter) {
  EXPECT_EQ(Utf8Decode("\xC3\xA9\xE2\x82\xAC", 5, nullptr, 0), 2);
  EXPECT_EQ(Utf8Decode("\xF0\x9F\x98\x80", 4, nullptr, 0), 2);
  EXPECT_EQ(Utf8Decode("\x80\x80", 2, nullptr, 0), 2);
}

TEST(Utf8Codec, APairThatDoesNotFitIsLeftOutWhole) {
  char16_t out[4] = {u'#', u'#', u'#', u'#'};
  int32_t stored = -1;
  EXPECT_EQ(Utf8Decode("a\xF0\x9F\x98\x80", 5, out, 2, &stored), 3);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], u'#');
}

TEST(Utf8Codec, KuhnsStressFileDecodesSafely) {
  std::string bytes = ReadFileOrFail(TestDataPath("utf8/UTF-8-test.txt"));
  ASSERT_GT(bytes.size(), 20000u);
  std::u16string text = Decode(bytes);
  std::string asciiIn;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) asciiIn += c;
  }
  std::string asciiOut;
  for (char16_t unit : text) {
    if (unit < 0x80) asciiOut += static_cast<char>(unit);
  }
  EXPECT_EQ(asciiOut, asciiIn);
  // The output is well-formed UTF-16 but for the surrogates the file encodes one by one.
  size_t encodedSurrogates = 0;
  for (size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] == '\xED' && (static_cast<unsigned char>(bytes[i + 1]) & 0xE0) == 0xA0)
      ++encodedSurrogates;
  }
  size_t lone = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (IsSurrogate(unit)) {
      ++lone;
    }
  }
  EXPECT_LE(lone, encodedSurrogates);
  EXPECT_GT(encodedSurrogates, 0u);
}

// Whatever room the destination has, the codec decides the same: a buffer too small for
// anything, one of exactly the size asked for and one with room to spare give the same text.
TEST(Utf8Codec, TheResultDoesNotDependOnTheRoomGiven) {
  std::mt19937 generator(99);
  const std::string pieces[] = {"abcdefghijklmnop",
                                "x",
                                " ",
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",
                                "\x80",
                                "\xC3",
                                "\xE2\x82",
                                "\xED\xA0\x80",
                                "\xC0\xAF",
                                "\xF4\x90\x80\x80"};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(generator() % 30); n > 0; --n) {
      bytes += pieces[generator() % std::size(pieces)];
    }
    auto length = static_cast<int32_t>(bytes.size());
    int32_t size = Utf8Decode(bytes.data(), length, nullptr, 0);
    std::u16string exact(static_cast<size_t>(size) + 1, u'#');
    std::u16string ample(bytes.size() + 8, u'#');
    ASSERT_EQ(Utf8Decode(bytes.data(), length, exact.data(), size), size);
    ASSERT_EQ(Utf8Decode(bytes.data(), length, ample.data(), length + 7), size);
    ASSERT_EQ(exact.substr(0, static_cast<size_t>(size)),
              ample.substr(0, static_cast<size_t>(size)));
    std::u16string& text = exact;
    text.resize(static_cast<size_t>(size));
    auto units = static_cast<int32_t>(text.size());
    int32_t bytesNeeded = Utf8Encode(text.data(), units, nullptr, 0);
    std::string tight(static_cast<size_t>(bytesNeeded) + 1, '#');
    // Every unit takes at most three bytes; a high surrogate is decided with four bytes of room.
    std::string roomy(3 * text.size() + 5, '#');
    int32_t tightResult = Utf8Encode(text.data(), units, tight.data(), bytesNeeded);
    int32_t roomyResult = Utf8Encode(text.data(), units, roomy.data(), 3 * units + 4);
    ASSERT_EQ(tightResult, roomyResult);
    ASSERT_EQ(tight.substr(0, static_cast<size_t>(tightResult)),
              roomy.substr(0, static_cast<size_t>(roomyResult)));
  }
}

// With any capacity, what is written is the start of the whole result: decoding stores a
// prefix and still answers the full count; encoding writes whole sequences of the full text
// until the first that does not fit.
TEST(Utf8Codec, AnyCapacityGivesAPrefixOfTheWholeResult) {
  std::mt19937 generator(5);
  const std::string pieces[] = {"abcdefghijklmnopqrstuvwxyz", "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",           "\x80",     "\xED\xA0\x80"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(generator() % 40); n > 0; --n) {
      bytes += pieces[generator() % std::size(pieces)];
    }
    std::u16string text = Decode(bytes);
    std::string whole = Encode(text);
    auto length = static_cast<int32_t>(bytes.size());
    auto units = static_cast<int32_t>(text.size());
    for (int32_t capacity = 1; capacity <= units + 1; ++capacity) {
      std::u16string out(static_cast<size_t>(capacity) + 1, u'#');
      int32_t stored = -1;
      ASSERT_EQ(Utf8Decode(bytes.data(), length, out.data(), capacity, &stored), units);
      ASSERT_LE(stored, capacity);
      ASSERT_EQ(out.substr(0, static_cast<size_t>(stored)),
                text.substr(0, static_cast<size_t>(stored)));
    }
    auto size = static_cast<int32_t>(whole.size());
    for (int32_t capacity = 1; capacity <= size + 4; ++capacity) {
      std::string out(static_cast<size_t>(capacity) + 1, '#');
      int32_t result = Utf8Encode(text.data(), units, out.data(), capacity);
      size_t same = 0;
      while (same < static_cast<size_t>(capacity) && same < whole.size() &&
             out[same] == whole[same])
        ++same;
      if (result <= capacity) {
        ASSERT_EQ(out[static_cast<size_t>(result)], '\0');
      }
      for (size_t k = same; k < static_cast<size_t>(capacity); ++k) {
        if (static_cast<int32_t>(k) != result) {
          ASSERT_EQ(out[k], '#') << capacity << " " << k;
        }
      }
    }
  }
}

TEST(Utf8Codec, LongAsciiRunsAndTheirEdges) {
  for (size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 64u, 65u}) {
    for (size_t at = 0; at <= length; ++at) {
      std::string bytes = std::string(at, 'a') + "\xC3\xA9" + std::string(length - at, 'a');
      std::u16string text =
          std::u16string(at, u'a') + u"\u00E9" + std::u16string(length - at, u'a');
      ASSERT_EQ(Decode(bytes), text) << length << " " << at;
      ASSERT_EQ(Encode(text), bytes) << length << " " << at;
    }
  }
}

// ---- The same results as the previous codec, with every kernel set ----

// Runs each test with one kernel set forced, and puts the best back afterwards.
class Utf8CodecAgainstReference : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override { UseUtf8Kernels(Utf8KernelChoices()[GetParam()]); }
  void TearDown() override { UseUtf8Kernels(Utf8KernelChoices().back()); }
};

std::string KernelName(const testing::TestParamInfo<size_t>& info) {
  return Utf8KernelChoices()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, Utf8CodecAgainstReference,
                         testing::Range<size_t>(0, Utf8KernelChoices().size()), KernelName);

TEST(Utf8Kernels, TheBestSetIsTheDefaultAndThePortableOneIsAlwaysThere) {
  ASSERT_FALSE(Utf8KernelChoices().empty());
  EXPECT_STREQ(Utf8KernelChoices().front().name, "portable");
  EXPECT_EQ(&CurrentUtf8Kernels(), &Utf8KernelChoices().back());
}

// Sentences of every script the device shows, and text of mixed scripts.
const char* const kRealText[] = {
    "Configuraci\xC3\xB3n de la red: \xC2\xBF"
    "desea continuar? Stra\xC3\x9F"
    "e, \xC3\xA5r, "
    "\xC5\x93uvre, \xC4\x8D"
    "esk\xC3\xBD, \xC5\x81\xC3\xB3"
    "d\xC5\xBA.",
    "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x88\xD1\x80\xD1\x83\xD1\x82 \xD0\xBF\xD0\xBE\xD1\x81\xD1\x82"
    "\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBD: 12 \xD0\xBA\xD0\xBC \xD0\xB4\xD0\xBE \xD1\x86\xD0\xB5\xD0"
    "\xBB\xD0\xB8.",
    "\xCE\x97 \xCE\xB4\xCE\xB9\xCE\xB1\xCE\xB4\xCF\x81\xCE\xBF\xCE\xBC\xCE\xAE \xCF\x85\xCF\x80"
    "\xCE\xBF\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xAF\xCF\x83\xCF\x84\xCE\xB7\xCE\xBA\xCE\xB5.",
    "\xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xA7\xD8\xB1 \xD8\xA7\xD9\x84\xD8\xAA\xD8\xA7\xD9\x84"
    "\xD9\x8A \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9\x8A\xD9\x85\xD9\x8A\xD9\x86 (300 "
    "\xD9\x85).",
    "\xD7\x91\xD7\xA2\xD7\x95\xD7\x93 200 \xD7\x9E\xD7\x98\xD7\xA8 \xD7\xA4\xD7\xA0\xD7\x94 "
    "\xD7\xA9\xD7\x9E\xD7\x90\xD7\x9C\xD7\x94.",
    "\xE5\x89\x8D\xE6\x96\xB9 500 \xE7\xB1\xB3\xE5\x8F\xB3\xE8\xBD\xAC\xE3\x80\x82\xE7\x9B\xAE"
    "\xE7\x9A\x84\xE5\x9C\xB0\xE3\x81\xAB\xE5\x88\xB0\xE7\x9D\x80\xE3\x81\x97\xE3\x81\xBE\xE3"
    "\x81\x97\xE3\x81\x9F\xE3\x80\x82\xEB\xAA\xA9\xEC\xA0\x81\xEC\xA7\x80",
    "Route \xF0\x9F\x9A\x97 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\x91\xCE\xB8"
    "\xCE\xAE\xCE\xBD\xCE\xB1 \xD7\xAA\xD7\x9C \xD8\xAF\xD8\xA8\xD9\x8A \xE6\x9D\xB1\xE4\xBA"
    "\xAC \xF0\x9D\x84\x9E\xF0\x9F\x98\x80 caf\xC3\xA9",
};

// The capacities worth trying for a result of `size`: none (a size query), every small one,
// every one around the size and around the room where the unchecked stretches stop, and ample.
std::vector<int32_t> CapacitiesAround(int32_t size, int32_t ample) {
  std::vector<int32_t> capacities = {0, ample};
  for (int32_t c = 1; c <= std::min(size + 4, 80); ++c) capacities.push_back(c);
  for (int32_t c = std::max(81, size - 240); c <= size + 4; ++c) capacities.push_back(c);
  return capacities;
}

// Decodes with both codecs into room for `capacity` units and compares everything they give:
// the result, `stored` and the whole destination, NUL and untouched units included.
void ExpectSameDecodingAt(const std::string& bytes, int32_t capacity) {
  SCOPED_TRACE(capacity);
  auto length = static_cast<int32_t>(bytes.size());
  std::u16string ours(static_cast<size_t>(capacity) + 4, u'#');
  std::u16string theirs = ours;
  int32_t oursStored = -1;
  int32_t theirsStored = -1;
  ASSERT_EQ(Utf8Decode(bytes.data(), length, ours.data(), capacity, &oursStored),
            utf8_reference::Decode(bytes.data(), length, theirs.data(), capacity, &theirsStored));
  ASSERT_EQ(oursStored, theirsStored);
  ASSERT_EQ(ours, theirs);
}

// The same at every capacity worth trying, and the size query.
void ExpectSameDecoding(const std::string& bytes) {
  auto length = static_cast<int32_t>(bytes.size());
  int32_t size = utf8_reference::Decode(bytes.data(), length, nullptr, 0, nullptr);
  ASSERT_EQ(Utf8Decode(bytes.data(), length, nullptr, 0), size);
  for (int32_t capacity : CapacitiesAround(size, length + 8)) {
    ASSERT_NO_FATAL_FAILURE(ExpectSameDecodingAt(bytes, capacity));
  }
}

// Encodes with both codecs into room for `capacity` bytes and compares the result and the
// whole destination.
void ExpectSameEncodingAt(const std::u16string& text, int32_t capacity) {
  SCOPED_TRACE(capacity);
  auto length = static_cast<int32_t>(text.size());
  std::string ours(static_cast<size_t>(capacity) + 4, '#');
  std::string theirs = ours;
  ASSERT_EQ(Utf8Encode(text.data(), length, ours.data(), capacity),
            utf8_reference::Encode(text.data(), length, theirs.data(), capacity));
  ASSERT_EQ(ours, theirs);
}

// The same at every capacity worth trying, and the size query.
void ExpectSameEncoding(const std::u16string& text) {
  auto length = static_cast<int32_t>(text.size());
  int32_t size = utf8_reference::Encode(text.data(), length, nullptr, 0);
  ASSERT_EQ(Utf8Encode(text.data(), length, nullptr, 0), size);
  for (int32_t capacity : CapacitiesAround(size, 3 * length + 8)) {
    ASSERT_NO_FATAL_FAILURE(ExpectSameEncodingAt(text, capacity));
  }
}

std::u16string ReferenceDecode(const std::string& bytes) {
  auto length = static_cast<int32_t>(bytes.size());
  std::u16string text(bytes.size() + 1, u'\0');
  text.resize(static_cast<size_t>(
      utf8_reference::Decode(bytes.data(), length, text.data(), length, nullptr)));
  return text;
}

// Every cut of real text (a character split included) and the text repeated past the sizes of
// the ASCII blocks and the unchecked stretches, both ways.
TEST_P(Utf8CodecAgainstReference, RealTextOfEveryScriptAtEveryCut) {
  std::string all;
  for (const char* sentence : kRealText) {
    std::string text = sentence;
    all += text + " ";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(text.substr(0, cut));
      ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(text.substr(0, cut)));
      ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(ReferenceDecode(text.substr(0, cut))));
    }
    std::string repeated = text + " " + text + " " + text + " " + text;
    ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(repeated));
    ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(ReferenceDecode(repeated)));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(all));
  ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(ReferenceDecode(all)));
  std::string stress = ReadFileOrFail(TestDataPath("utf8/UTF-8-test.txt"));
  ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(stress));
  ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(ReferenceDecode(stress)));
}

// ASCII runs of every length around the block sizes, alone and between other characters.
TEST_P(Utf8CodecAgainstReference, AsciiRunsAroundEveryBlockSize) {
  const char* const ends[] = {"", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xE2"};
  for (int32_t run = 0; run <= 70; ++run) {
    for (const char* before : ends) {
      for (const char* after : ends) {
        std::string bytes = before + std::string(static_cast<size_t>(run), 'a') + after;
        SCOPED_TRACE(bytes);
        ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(bytes));
        ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(ReferenceDecode(bytes)));
      }
    }
  }
}

// Random bytes of every value, and random pieces that make malformed UTF-8 of every kind: cut
// and overlong sequences, stray continuations, encoded surrogates, every lead byte.
TEST_P(Utf8CodecAgainstReference, RandomBytesAndMalformedPieces) {
  std::mt19937 generator(20261224);
  auto byte = [&] { return static_cast<char>(generator() & 0xFF); };
  const std::string pieces[] = {
      "\xC3\xA9",         "\xD0\x96",     "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF", "\x80",         "\xBF",         "\xC3",         "\xE2\x82",
      "\xF0\x9F\x98",     "\xC0\xAF",     "\xC1\xBF",     "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF8\xFE\xFF", " "};
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(generator() % 60); n > 0; --n) {
      switch (generator() % 4) {
        case 0:
          bytes += byte();
          break;
        case 1:
          bytes += std::string(generator() % 40, 'x');
          break;
        case 2:  // a lead of every value followed by anything
          bytes += static_cast<char>(0x80 + generator() % 0x80);
          bytes += byte();
          bytes += byte();
          break;
        default:
          bytes += pieces[generator() % std::size(pieces)];
      }
    }
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(bytes));
  }
}

// Random units of every kind: ASCII runs, two- and three-byte units, pairs, lone surrogates of
// both halves, a high surrogate last.
TEST_P(Utf8CodecAgainstReference, RandomUnitsWithLoneSurrogatesAndPairs) {
  std::mt19937 generator(1224);
  for (int round = 0; round < 600; ++round) {
    std::u16string text;
    for (int n = static_cast<int>(generator() % 80); n > 0; --n) {
      auto random = static_cast<char16_t>(generator());
      switch (generator() % 6) {
        case 0:
          text += std::u16string(generator() % 40, u'x');
          break;
        case 1:
          text += static_cast<char16_t>(0x80 + random % 0x780);
          break;
        case 2:
          text += static_cast<char16_t>(0x800 + random % 0xF800);
          break;
        case 3:
          text += static_cast<char16_t>(0xD800 + random % 0x400);
          text += static_cast<char16_t>(0xDC00 + random % 0x400);
          break;
        case 4:
          text += static_cast<char16_t>(0xD800 + random % 0x800);  // either half, alone
          break;
        default:
          text += random;
      }
    }
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(text));
  }
}

// Every lead byte with continuations and others after it, and every boundary unit, at every
// place in runs of each length: what the loops taking several characters at once accept must
// be exactly what one character at a time accepts.
TEST_P(Utf8CodecAgainstReference, EveryLeadAndBoundaryUnitAtEveryPlaceInARun) {
  auto repeat = [](const std::string& piece, int times) {
    std::string run;
    for (int k = 0; k < times; ++k) run += piece;
    return run;
  };
  // Longer than two of the vector kernels' windows, so that a piece falls at every place in one.
  const std::string runs[] = {std::string(90, 'a'), repeat("\xD0\x96", 45),
                              repeat("\xE4\xB8\xAD", 30), repeat("\xD7\x90\xD7\x91 ", 18),
                              repeat("\xED\x95\x9C ", 22)};
  for (const std::string& run : runs) {
    for (size_t at = 0; at <= run.size(); ++at) {
      for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (char after : {'\x80', '\x9F', '\xA0', '\xBF', 'a', '\xC3'}) {
          std::string bytes = run;
          bytes.insert(at, {static_cast<char>(lead), after});
          SCOPED_TRACE(bytes);
          ASSERT_NO_FATAL_FAILURE(
              ExpectSameDecodingAt(bytes, static_cast<int32_t>(bytes.size()) + 8));
        }
      }
      std::u16string text = ReferenceDecode(run);
      for (size_t unit = 0; unit <= text.size(); ++unit) {
        for (const char16_t* probe :
             {u"\x7F", u"\x80", u"\x7FF", u"\x800", u"\xD7FF", u"\xD800", u"\xDBFF", u"\xDC00",
              u"\xDFFF", u"\xE000", u"\xFFFF", u" ", u"\xD83D\xDE00"}) {
          std::u16string probed = text;
          probed.insert(unit, probe);
          SCOPED_TRACE(unit);
          ASSERT_NO_FATAL_FAILURE(
              ExpectSameEncodingAt(probed, 3 * static_cast<int32_t>(probed.size()) + 4));
        }
      }
    }
  }
}

// Every block of four characters that are each ASCII, two-byte, three-byte or a pair, at every
// alignment with the four-unit steps, repeated past the size of the unchecked stretches and
// cut at every capacity: how a step stores mixed lanes (a byte too many included) must not show
// in the bytes.
TEST_P(Utf8CodecAgainstReference, EveryMixOfLaneLengthsInABlockOfFour) {
  const char16_t* kinds[] = {u"a", u"\x5D0", u"\x4E2D", u"\xD83D\xDE00"};
  for (int shape = 0; shape < 256; ++shape) {
    std::u16string block;
    for (int lane = 0, rest = shape; lane < 4; ++lane, rest /= 4) block += kinds[rest % 4];
    for (size_t offset = 0; offset < 4; ++offset) {
      std::u16string text(offset, u'\x416');
      for (int k = 0; k < 20; ++k) text += block;
      SCOPED_TRACE(testing::Message() << shape << " " << offset);
      ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(text));
    }
  }
}

// Texts shorter than the vector steps take, of every length up to a few four-unit steps, of
// characters of every kind: how the last units after the steps are stored (each byte by byte,
// up to its own end) must not show in the bytes, those past the text included.
TEST_P(Utf8CodecAgainstReference, ShortTextsOfEveryLengthAndMix) {
  const char16_t* kinds[] = {
      u"a", u" ", u"\x416", u"\x7FF", u"\x800", u"\x4E2D", u"\xD83D\xDE00", u"\xD800", u"\xDC00"};
  std::mt19937 generator(640);
  for (size_t units = 1; units <= 24; ++units) {
    for (int round = 0; round < 60; ++round) {
      std::u16string text;
      while (text.size() < units) text += kinds[generator() % std::size(kinds)];
      SCOPED_TRACE(testing::Message() << units << " " << round);
      ASSERT_NO_FATAL_FAILURE(ExpectSameEncoding(text));
      ASSERT_NO_FATAL_FAILURE(ExpectSameDecoding(Encode(text)));
    }
  }
}

}  // namespace
