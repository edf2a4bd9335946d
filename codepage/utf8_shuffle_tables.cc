// The shuffle rows, built at compile time from the rule each table's note gives: for each mask,
// each lane's bytes (as many as the rule gives the lane) one after another.
#include "codepage/utf8_shuffle_tables.h"

namespace utf8_shuffles {
namespace {

constexpr Rows BuildRows(int (*lengthOf)(unsigned mask, int lane), int lanes, int laneBytes) {
  Rows rows{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    int next = 0;
    for (int lane = 0; lane < lanes; ++lane) {
      for (int b = 0; b < lengthOf(mask, lane); ++b) {
        rows.row[mask][next++] = static_cast<uint8_t>(lane * laneBytes + b);
      }
    }
    while (next < 16) rows.row[mask][next++] = 0x80;
  }
  return rows;
}

}  // namespace

constinit const Rows kPackLanes =
    BuildRows([](unsigned mask, int lane) { return (mask >> lane & 1u) != 0 ? 2 : 0; }, 8, 2);
constinit const Rows kPackShortForms = BuildRows(
    [](unsigned mask, int lane) { return 1 + static_cast<int>(mask >> lane & 1u); }, 8, 2);
constinit const Rows kPackForms = BuildRows(
    [](unsigned mask, int lane) {
      return 1 + static_cast<int>(mask >> lane & 1u) + static_cast<int>(mask >> (lane + 4) & 1u);
    },
    4, 4);

}  // namespace utf8_shuffles
