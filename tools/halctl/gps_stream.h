// Splits a GPS receiver's byte stream into NMEA sentences and UBX frames and gives each its
// checksum verdict. The stream may come in pieces of any size: a sentence or frame cut by the end
// of a piece waits for the next one, so splitting a whole capture at once and splitting it as it
// arrives over a line give the same items. A damaged frame costs only itself: what follows its
// sync bytes is scanned again, so the sentences and frames behind it are kept.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

struct GpsItem {
  enum class Kind { kNmea, kUbx };
  // kIncomplete: a sentence without a well-formed "*HH" at its end (cut short, run into the
  // next one, or sent without a checksum), or a frame cut off by the end of the stream.
  // kBad: a checksum that does not match, or a frame whose length is over kLongestUbxPayload.
  enum class Verdict { kOk, kBad, kIncomplete };
  Kind kind;
  Verdict verdict;
  // NMEA: the sentence from its '$', without the line end.
  std::string text;
  // UBX: class, id and payload length (as far as the stream holds them).
  uint8_t ubxClass = 0;
  uint8_t ubxId = 0;
  uint16_t length = 0;

  bool operator==(const GpsItem&) const = default;
};

// Longer than any payload a receiver sends; a longer length field is taken for damage at once
// rather than waited for.
inline constexpr uint16_t kLongestUbxPayload = 8192;

class GpsStreamSplitter {
 public:
  // Appends the items that `bytes` completes.
  void Feed(std::string_view bytes, std::vector<GpsItem>& items);
  // The stream has ended: appends what is left as items of its own.
  void Finish(std::vector<GpsItem>& items);

 private:
  void Split(bool atEnd, std::vector<GpsItem>& items);
  std::string pending_;
};

// A capture file's receiver bytes, from a file read in pieces: the leading '#' comment lines are
// not receiver output.
class CaptureBodyFilter {
 public:
  // The part of the next piece of the file that is receiver output.
  std::string_view Pass(std::string_view piece);

 private:
  bool inBody_ = false;
  bool atLineStart_ = true;
};

// The same for a whole capture file.
std::string_view CaptureBody(std::string_view file);

// One line per item: "nmea ok $GPGGA,...", "ubx bad 01-07 92"; bytes that are not printable
// are written as \xHH.
std::string DescribeItem(const GpsItem& item);
// An item's JSON fields: "kind", "ok" (true, false or "incomplete") and "text" for a sentence
// (each byte the character of its value), or "class", "id" and "length" for a frame; and the
// object as one line of ASCII.
nlohmann::ordered_json ItemFields(const GpsItem& item);
std::string ItemJson(const GpsItem& item);

// Counts of items by kind and verdict.
struct GpsTally {
  int counts[2][3] = {};
  void Add(const GpsItem& item);
  int Of(GpsItem::Kind kind, GpsItem::Verdict verdict) const;
  // "nmea: 93 ok, 32 bad, 12 incomplete; ubx: 0 ok, 0 bad, 0 incomplete"
  std::string Summary() const;
};
