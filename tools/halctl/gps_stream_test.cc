// The splitter and the checksums on real receiver captures: the counts of good and damaged
// sentences and frames their README gives, the damaged sentences it names, and the same verdicts
// whether a capture is split at once, byte by byte, or replayed through a pseudo-terminal; and
// the items kept behind a damaged frame.
#include "tools/halctl/gps_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "tools/halctl/gps_replay.h"

namespace {

using Kind = GpsItem::Kind;
using Verdict = GpsItem::Verdict;

std::string Capture(const char* name) {
  return ReadFileOrFail(TestDataPath(std::string("gps/") + name));
}

std::vector<GpsItem> SplitAll(std::string_view bytes) {
  GpsStreamSplitter splitter;
  std::vector<GpsItem> items;
  splitter.Feed(bytes, items);
  splitter.Finish(items);
  return items;
}

GpsTally TallyOf(const std::vector<GpsItem>& items) {
  GpsTally tally;
  for (const GpsItem& item : items) tally.Add(item);
  return tally;
}

struct CaptureCounts {
  const char* file;
  int nmeaOk;
  int nmeaDamaged;  // bad checksum or cut short
  int ubxOk;
  int ubxIncomplete;
};

// The README's table. gp-320fw's damaged count is its 32 bad and 11 truncated sentences plus its
// $PLCS sentence, which carries no checksum at all.
constexpr CaptureCounts kCaptures[] = {
    {"bu353-glonass.log", 112, 0, 0, 0},   {"garmin15x.log", 57, 0, 0, 0},
    {"mtk-3329.log", 28, 0, 0, 0},         {"beidou-gb.log", 68, 0, 0, 0},
    {"quectel-eg25-g-2.log", 60, 0, 0, 0}, {"foretrex-201.log", 136, 0, 0, 0},
    {"com-1289.log", 97, 1, 0, 0},         {"gp-320fw-2019-04-07-coldboot.log", 93, 44, 0, 0},
    {"ublox-lea-4t.log", 0, 0, 31, 0},     {"ublox-neo-m8n.log", 0, 0, 52, 1},
    {"ublox-neo-m8t-s.log", 0, 0, 153, 0}, {"ublox8-uniqid-monhw.log", 52, 0, 100, 1},
};

TEST(GpsCaptures, VerdictsMatchTheCountsOfTheCaptureReadme) {
  for (const CaptureCounts& c : kCaptures) {
    SCOPED_TRACE(c.file);
    GpsTally tally = TallyOf(SplitAll(CaptureBody(Capture(c.file))));
    EXPECT_EQ(tally.Of(Kind::kNmea, Verdict::kOk), c.nmeaOk);
    EXPECT_EQ(tally.Of(Kind::kNmea, Verdict::kBad) + tally.Of(Kind::kNmea, Verdict::kIncomplete),
              c.nmeaDamaged);
    EXPECT_EQ(tally.Of(Kind::kUbx, Verdict::kOk), c.ubxOk);
    EXPECT_EQ(tally.Of(Kind::kUbx, Verdict::kBad), 0);  // no complete frame is damaged
    EXPECT_EQ(tally.Of(Kind::kUbx, Verdict::kIncomplete), c.ubxIncomplete);
  }
}

TEST(GpsCaptures, TheNamedDamagedSentencesAreRejected) {
  auto verdictOf = [](const char* file, const std::string& text) {
    auto items = SplitAll(CaptureBody(Capture(file)));
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const GpsItem& item) { return item.text == text; });
    return found == items.end() ? std::string("missing") : DescribeItem(*found).substr(0, 8);
  };
  EXPECT_EQ(verdictOf("com-1289.log", "$GPGSV,3,3,11,24,51,098,,110,50,31,60,230,46*4B"),
            "nmea bad");
  const char* kColdBoot = "gp-320fw-2019-04-07-coldboot.log";
  EXPECT_EQ(verdictOf(kColdBoot, "$GPN,00000.0000,E,0,00,0.0,,M,,M,,*5C"), "nmea bad");
  EXPECT_EQ(verdictOf(kColdBoot, "$GPRMC,000344.03,A,4808.9992,N,4,02.3*05"), "nmea bad");
  EXPECT_EQ(verdictOf(kColdBoot, "$GPGSA,A,1,,,,,,,,,,,,,,,*1E*43"), "nmea inc");
  EXPECT_EQ(verdictOf(kColdBoot, "$PLCS,REV,PLN012054S07,070312,145743"), "nmea inc");
  // The line without '$' where two sessions were joined is skipped up to the next sentence.
  auto joined = SplitAll(CaptureBody(Capture("foretrex-201.log")));
  EXPECT_TRUE(std::none_of(joined.begin(), joined.end(), [](const GpsItem& item) {
    return item.text.find("01025.5386,E,200002,A,D*48") != std::string::npos &&
           item.verdict == Verdict::kOk;
  }));
}

TEST(GpsStream, PiecesOfAnySizeGiveTheSameItems) {
  for (const char* file : {"ublox8-uniqid-monhw.log", "gp-320fw-2019-04-07-coldboot.log"}) {
    SCOPED_TRACE(file);
    std::string capture = Capture(file);
    std::string_view body = CaptureBody(capture);
    auto whole = SplitAll(body);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{300}}) {
      GpsStreamSplitter splitter;
      std::vector<GpsItem> items;
      for (size_t at = 0; at < body.size(); at += piece)
        splitter.Feed(body.substr(at, piece), items);
      splitter.Finish(items);
      EXPECT_EQ(items, whole) << piece;
    }
  }
}

TEST(GpsStream, CommentLinesAreDroppedWhateverThePieces) {
  for (const char* file : {"com-1289.log", "ublox-neo-m8n.log"}) {
    SCOPED_TRACE(file);
    std::string capture = Capture(file);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}}) {
      CaptureBodyFilter filter;
      std::string body;
      for (size_t at = 0; at < capture.size(); at += piece) {
        body += filter.Pass(std::string_view(capture).substr(at, piece));
      }
      EXPECT_EQ(body, CaptureBody(capture)) << piece;
    }
  }
  EXPECT_EQ(CaptureBody("# one\n#two\r\n$GP*00\n# not a header line\n"),
            "$GP*00\n# not a header line\n");
}

// A UBX header whose length was damaged in transit, in front of 1,000 good sentences: the frame
// is bad, and every sentence after it is still found, however the stream arrives.
TEST(GpsStream, ADamagedFrameCostsOnlyItself) {
  using namespace std::string_literals;
  const std::string kSentence =
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
  const std::string kGoodFrame = "\xB5\x62\x05\x01\x02\x00\x06\x00\x0E\x37"s;
  std::string sentences;
  for (int i = 0; i < 1000; ++i) sentences += kSentence;
  struct Case {
    const char* what;
    std::string header;  // sync, class 01, id 07, the damaged length
    uint16_t length;
  };
  const Case cases[] = {
      {"over the length bound", "\xB5\x62\x01\x07\xFF\xFF"s, 0xFFFF},
      {"just over the bound", "\xB5\x62\x01\x07\x01\x20"s, kLongestUbxPayload + 1},
      {"within the bound, its checksum fails", "\xB5\x62\x01\x07\x00\x10"s, 4096},
      {"shorter than the frame behind it", "\xB5\x62\x01\x07\x03\x00"s, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stream = c.header + kGoodFrame + sentences;
    for (size_t piece : {stream.size(), size_t{1}, size_t{100}}) {
      SCOPED_TRACE(piece);
      GpsStreamSplitter splitter;
      std::vector<GpsItem> items;
      for (size_t at = 0; at < stream.size(); at += piece) {
        splitter.Feed(std::string_view(stream).substr(at, piece), items);
      }
      splitter.Finish(items);
      ASSERT_EQ(items.size(), 1002u);
      EXPECT_EQ(DescribeItem(items[0]), "ubx bad 01-07 " + std::to_string(c.length));
      EXPECT_EQ(DescribeItem(items[1]), "ubx ok 05-01 2");
      GpsTally tally = TallyOf(items);
      EXPECT_EQ(tally.Of(Kind::kNmea, Verdict::kOk), 1000);
    }
  }
}

TEST(GpsStream, ItemsAsTextAndJson) {
  using namespace std::string_literals;
  auto items = SplitAll(
      "$AB*03\r\n$GPX\r\n\xB5\x62\x05\x01\x02\x00\x06\x00\x0E\x37"
      "$\"q\\*00\n\xB5\x62\x01\x07\x5C"s);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(DescribeItem(items[0]), "nmea ok $AB*03");
  EXPECT_EQ(ItemJson(items[0]), R"({"kind":"nmea","ok":true,"text":"$AB*03"})");
  EXPECT_EQ(ItemJson(items[1]), R"({"kind":"nmea","ok":"incomplete","text":"$GPX"})");
  EXPECT_EQ(DescribeItem(items[2]), "ubx ok 05-01 2");
  EXPECT_EQ(ItemJson(items[2]), R"({"kind":"ubx","ok":true,"class":5,"id":1,"length":2})");
  EXPECT_EQ(ItemJson(items[3]), R"({"kind":"nmea","ok":false,"text":"$\"q\\*00"})");
  EXPECT_EQ(ItemJson(items[4]), R"({"kind":"ubx","ok":"incomplete","class":1,"id":7,"length":0})");
}

class GpsReplay : public DeviceTest {};

// `bytes` as a replay's source, in pieces of at most `piece` bytes.
ReplaySource SourceOf(std::string_view bytes, size_t piece) {
  return [bytes, piece](char* buffer, size_t size) mutable -> Result<size_t> {
    size_t count = std::min({size, piece, bytes.size()});
    std::memcpy(buffer, bytes.data(), count);
    bytes.remove_prefix(count);
    return count;
  };
}

// What a receiver would send, through a real pseudo-terminal and the channel, at full speed and
// paced: the same items as the file split at once.
TEST_F(GpsReplay, ThroughAPseudoTerminalGivesTheSameVerdictsAsTheFile) {
  for (auto [file, rate] :
       {std::pair{"ublox8-uniqid-monhw.log", 0u}, std::pair{"gp-320fw-2019-04-07-coldboot.log", 0u},
        std::pair{"com-1289.log", 20000u}}) {
    SCOPED_TRACE(file);
    std::string capture = Capture(file);
    std::string_view body = CaptureBody(capture);
    GpsStreamSplitter splitter;
    std::vector<GpsItem> items;
    Result<void> played = ReplayThroughPty(SourceOf(body, 1000), rate, [&](std::string_view bytes) {
      splitter.Feed(bytes, items);
      return true;
    });
    ASSERT_TRUE(played) << played.error();
    splitter.Finish(items);
    EXPECT_EQ(items, SplitAll(body));
  }
}

// A replay ends early, and says why, when its source fails; it stops when its receiver has had
// enough (an output that failed), even with a source that never ends.
TEST_F(GpsReplay, EndsWhenTheSourceFailsOrTheReceiverStops) {
  auto failing = [sent = false](char* buffer, size_t) mutable -> Result<size_t> {
    if (sent) return Failure{"capture.log: Input/output error"};
    sent = true;
    std::memcpy(buffer, "$GP*00\r\n", 8);
    return size_t{8};
  };
  Result<void> failed = ReplayThroughPty(failing, 0, [](std::string_view) { return true; });
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "capture.log: Input/output error");

  auto endless = [](char* buffer, size_t size) -> Result<size_t> {
    std::memset(buffer, 'x', size);
    return size;
  };
  size_t received = 0;
  EXPECT_TRUE(ReplayThroughPty(endless, 0, [&](std::string_view bytes) {
    received += bytes.size();
    return false;
  }));
  EXPECT_GT(received, 0u);
}

}  // namespace
