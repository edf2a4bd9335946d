// Byte shuffles for the UTF-8 kernels whose vector unit has a byte shuffle: each row gathers the
// bytes of a 16-byte register into the order the output wants (0x80 leaves a byte zero), indexed
// by a mask of the lanes' kinds.
#pragma once

#include <cstdint>

namespace utf8_shuffles {

struct Rows {
  uint8_t row[256][16];
};

// For a mask of 8 bits, the 16-bit lanes that have their bit, packed at the front in order.
extern const Rows kPackLanes;
// For a mask of the 16-bit lanes holding two-byte forms (first byte lowest), the forms' bytes
// one after another: the first byte of each lane, and the second where the lane has its bit.
extern const Rows kPackShortForms;
// For the masks of four 32-bit lanes at or above U+0080 (low four bits) and at or above U+0800
// (high four bits), the one to three bytes of each lane's form (first lowest) one after another.
extern const Rows kPackForms;

}  // namespace utf8_shuffles
