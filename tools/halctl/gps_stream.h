// Splits a GPS receiver's byte stream into NMEA sentences and UBX frames and gives each its
// checksum verdict. The stream may come in pieces of any size: a sentence or frame cut by the end
// of a piece waits for the next one, so splitting a whole capture at once and splitting it as it
// arrives over a line give the same items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct GpsItem {
  enum class Kind { kNmea, kUbx };
  // kIncomplete: a sentence without a well-formed "*HH" at its end (cut short, run into the
  // next one, or sent without a checksum), or a frame cut off by the end of the stream.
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

// A capture file's receiver bytes: the leading '#' comment lines are not receiver output.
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
