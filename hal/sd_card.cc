// The SD card's CID as text: the platform library delivers the register least significant byte
// first; its last byte gets the CRC-7 of the other fifteen and the end bit merged in.
#include <cstdint>
#include <cstdio>

#include "hal/vorelhal.h"
#include "platform/nav61csapi/nav61csapi.h"

namespace {

constexpr uint8_t kCrc7Polynomial = 0x89;  // x^7 + x^3 + 1 in a left-shifting register

// The table is built on each call, as the device's library did; it costs 2 KiB of shifts.
void BuildCrc7Table(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    uint32_t v =
        (i & 0x80) != 0 ? static_cast<uint32_t>(i) ^ kCrc7Polynomial : static_cast<uint32_t>(i);
    for (int bit = 0; bit < 7; ++bit) {
      v <<= 1;
      if ((v & 0x80) != 0) v ^= kCrc7Polynomial;
    }
    table[i] = static_cast<uint8_t>(v);
  }
}

}  // namespace

extern "C" HAL_BOOL HAL_GetSDCID(char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  uint8_t record[NAV61CSAPI_SDCID_RECORD_SIZE] = {};
  if (GetSDCID(record) == 0) return 0;
  uint8_t table[256];
  BuildCrc7Table(table);
  constexpr int kMostSignificant = NAV61CSAPI_SDCID_RECORD_SIZE - 1;
  uint8_t crc = 0;
  for (int k = 0; k < 15; ++k) {
    crc = table[static_cast<uint8_t>((crc << 1) ^ record[kMostSignificant - k])];
  }
  uint8_t& last = record[NAV61CSAPI_SDCID_OFFSET];
  last = static_cast<uint8_t>(last | 1 | (crc << 1));
  for (int k = 0; k < 16; ++k) {
    std::snprintf(out + 2 * k, 3, "%02X", record[kMostSignificant - k]);
  }
  return 1;
}
