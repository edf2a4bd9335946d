// Both checksums read bytes with an explicit signedness: the frame as unsigned bytes, the
// sentence as signed ones, so the results do not depend on the host's plain char.
#include "hal/sentence_checksums.h"

void FletcherSums(const uint8_t* frame, int32_t length, uint8_t& sumA, uint8_t& sumB) {
  // Bytes 2 .. length - 3; written as i + 2 < length so a short frame cannot underflow the bound.
  for (int32_t i = 2; i + 2 < length; ++i) {
    sumA = static_cast<uint8_t>(sumA + frame[i]);
    sumB = static_cast<uint8_t>(sumB + sumA);
  }
}

int32_t XorChecksum(DString sentence) {
  const char* text = sentence.Text();
  int32_t length = sentence.Length();
  int32_t checksum = 0;
  for (int32_t i = 1; i < length; ++i) checksum ^= static_cast<int8_t>(text[i]);
  return checksum;
}
