// The GPS stream splitter on any bytes, as a receiver or a line may send them: it never crashes,
// a stream fed in two pieces gives the same items as the whole, and a sentence holds only
// printable bytes and at most the longest a receiver sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/halctl/gps_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  GpsStreamSplitter whole;
  std::vector<GpsItem> items;
  whole.Feed(bytes, items);
  whole.Finish(items);

  size_t cut = size == 0 ? 0 : data[0] % size;
  GpsStreamSplitter pieces;
  std::vector<GpsItem> again;
  pieces.Feed(bytes.substr(0, cut), again);
  pieces.Feed(bytes.substr(cut), again);
  pieces.Finish(again);
  if (again != items) std::abort();

  for (const GpsItem& item : items) {
    if (item.kind != GpsItem::Kind::kNmea) continue;
    if (item.text.empty() || item.text.front() != '$' || item.text.size() > 1024) std::abort();
    for (size_t i = 1; i < item.text.size(); ++i) {
      auto byte = static_cast<uint8_t>(item.text[i]);
      if (byte < 0x20 || byte > 0x7E || byte == '$') std::abort();
    }
  }
  return 0;
}
