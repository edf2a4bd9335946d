// A sentence runs from '$' to the first byte that cannot be part of one (a line end, another
// '$', a control or 8-bit byte); a frame from its sync bytes B5 62 over the length its header
// gives. A sentence longer than any receiver sends is given up on as incomplete rather than
// held for ever. Only a frame that checks out tells where the next item starts; after a bad one
// the scan resumes right behind its sync bytes.
#include "tools/halctl/gps_stream.h"

#include "hal/sentence_checksums.h"
#include "runtime/byte_order.h"
#include "runtime/hex.h"
#include "strings/dstring.h"

namespace {

constexpr uint8_t kSync1 = 0xB5;
constexpr uint8_t kSync2 = 0x62;
constexpr size_t kUbxHeader = 6;
constexpr size_t kUbxOverhead = 8;
constexpr size_t kLongestSentence = 1024;

uint8_t At(const std::string& bytes, size_t i) {
  return static_cast<uint8_t>(bytes[i]);
}

bool InSentence(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E && byte != '$';
}

GpsItem Sentence(std::string text) {
  GpsItem item{GpsItem::Kind::kNmea, GpsItem::Verdict::kIncomplete, std::move(text)};
  size_t star = item.text.find('*');
  if (star == std::string::npos || item.text.size() != star + 3) return item;
  if (!IsHexDigit(item.text[star + 1]) || !IsHexDigit(item.text[star + 2])) return item;
  int32_t stated = HexToInt(item.text.c_str() + star + 1, 2);
  int32_t checksum = XorChecksum(item.text.substr(0, star).c_str());
  bool ok = static_cast<uint8_t>(checksum) == static_cast<uint8_t>(stated);
  item.verdict = ok ? GpsItem::Verdict::kOk : GpsItem::Verdict::kBad;
  return item;
}

// The payload length field of the UBX frame at `at` (its header must be there).
uint16_t UbxPayloadLength(const std::string& bytes, size_t at) {
  return LoadLe16(bytes.data() + at + 4);
}

GpsItem Frame(const std::string& bytes, size_t at, size_t available) {
  GpsItem item{GpsItem::Kind::kUbx, GpsItem::Verdict::kIncomplete, {}};
  if (available > 2) item.ubxClass = At(bytes, at + 2);
  if (available > 3) item.ubxId = At(bytes, at + 3);
  if (available < kUbxHeader) return item;
  item.length = UbxPayloadLength(bytes, at);
  if (item.length > kLongestUbxPayload) {
    item.verdict = GpsItem::Verdict::kBad;
    return item;
  }
  size_t total = kUbxOverhead + item.length;
  if (available < total) return item;
  uint8_t a = 0, b = 0;
  const auto* frame = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  FletcherSums(frame, static_cast<int32_t>(total), a, b);
  bool ok = a == frame[total - 2] && b == frame[total - 1];
  item.verdict = ok ? GpsItem::Verdict::kOk : GpsItem::Verdict::kBad;
  return item;
}

}  // namespace

void GpsStreamSplitter::Feed(std::string_view bytes, std::vector<GpsItem>& items) {
  pending_.append(bytes);
  Split(false, items);
}

void GpsStreamSplitter::Finish(std::vector<GpsItem>& items) {
  Split(true, items);
  pending_.clear();
}

void GpsStreamSplitter::Split(bool atEnd, std::vector<GpsItem>& items) {
  const size_t size = pending_.size();
  size_t at = 0;
  while (at < size) {
    uint8_t byte = At(pending_, at);
    if (byte == kSync1) {
      if (at + 1 >= size && !atEnd) break;
      if (at + 1 >= size || At(pending_, at + 1) != kSync2) {
        ++at;
        continue;
      }
      GpsItem frame = Frame(pending_, at, size - at);
      if (frame.verdict == GpsItem::Verdict::kIncomplete && !atEnd) break;
      items.push_back(frame);
      if (frame.verdict == GpsItem::Verdict::kIncomplete) {
        at = size;
      } else {
        at += frame.verdict == GpsItem::Verdict::kOk ? kUbxOverhead + frame.length : 2;
      }
      continue;
    }
    if (byte != '$') {
      ++at;
      continue;
    }
    size_t end = at + 1;
    while (end < size && InSentence(At(pending_, end)) && end - at < kLongestSentence) ++end;
    if (end == size && !atEnd) break;
    items.push_back(Sentence(pending_.substr(at, end - at)));
    at = end;
  }
  pending_.erase(0, at);
}

std::string_view CaptureBodyFilter::Pass(std::string_view piece) {
  while (!inBody_ && !piece.empty()) {
    if (atLineStart_ && piece.front() != '#') {
      inBody_ = true;
      break;
    }
    size_t end = piece.find('\n');
    atLineStart_ = end != std::string_view::npos;
    piece = atLineStart_ ? piece.substr(end + 1) : std::string_view{};
  }
  return piece;
}

std::string_view CaptureBody(std::string_view file) {
  return CaptureBodyFilter().Pass(file);
}

namespace {

const char* VerdictWord(GpsItem::Verdict verdict) {
  switch (verdict) {
    case GpsItem::Verdict::kOk:
      return "ok";
    case GpsItem::Verdict::kBad:
      return "bad";
    case GpsItem::Verdict::kIncomplete:
      return "incomplete";
  }
  return "?";
}

std::string Hex2(uint8_t value) {
  return HexText(&value, 1);
}

// Printable ASCII stays; every other byte is written as \xHH.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      out += c;
    } else {
      out += "\\x";
      out += Hex2(byte);
    }
  }
  return out;
}

// Each byte as the character of that value (U+0000..U+00FF) in UTF-8, so JSON carries every byte
// of a sentence, whatever the receiver sent.
std::string Latin1ToUtf8(const std::string& bytes) {
  std::string utf8;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

std::string DescribeItem(const GpsItem& item) {
  std::string line = item.kind == GpsItem::Kind::kNmea ? "nmea " : "ubx ";
  line += VerdictWord(item.verdict);
  line += ' ';
  if (item.kind == GpsItem::Kind::kNmea) return line + Escaped(item.text);
  return line + Hex2(item.ubxClass) + "-" + Hex2(item.ubxId) + " " + std::to_string(item.length);
}

nlohmann::ordered_json ItemFields(const GpsItem& item) {
  nlohmann::ordered_json fields;
  fields["kind"] = item.kind == GpsItem::Kind::kNmea ? "nmea" : "ubx";
  if (item.verdict == GpsItem::Verdict::kIncomplete) {
    fields["ok"] = "incomplete";
  } else {
    fields["ok"] = item.verdict == GpsItem::Verdict::kOk;
  }
  if (item.kind == GpsItem::Kind::kNmea) {
    fields["text"] = Latin1ToUtf8(item.text);
  } else {
    fields["class"] = item.ubxClass;
    fields["id"] = item.ubxId;
    fields["length"] = item.length;
  }
  return fields;
}

std::string ItemJson(const GpsItem& item) {
  return ItemFields(item).dump(-1, ' ', true);
}

void GpsTally::Add(const GpsItem& item) {
  ++counts[static_cast<int>(item.kind)][static_cast<int>(item.verdict)];
}

int GpsTally::Of(GpsItem::Kind kind, GpsItem::Verdict verdict) const {
  return counts[static_cast<int>(kind)][static_cast<int>(verdict)];
}

std::string GpsTally::Summary() const {
  std::string text;
  for (auto kind : {GpsItem::Kind::kNmea, GpsItem::Kind::kUbx}) {
    if (!text.empty()) text += "; ";
    text += kind == GpsItem::Kind::kNmea ? "nmea: " : "ubx: ";
    text += std::to_string(Of(kind, GpsItem::Verdict::kOk)) + " ok, " +
            std::to_string(Of(kind, GpsItem::Verdict::kBad)) + " bad, " +
            std::to_string(Of(kind, GpsItem::Verdict::kIncomplete)) + " incomplete";
  }
  return text;
}
