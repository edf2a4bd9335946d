// The two checksums of a GPS receiver's output: the exclusive-or checksum of an NMEA sentence
// and the pair of 8-bit running sums (Fletcher-8) that closes a UBX frame.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

// Adds frame[2] .. frame[length - 3] to the running sums (sumA += byte, sumB += sumA, both modulo
// 256): a whole UBX frame is passed, its two sync bytes and two checksum bytes are left out. The
// sums are not reset, the caller starts them at 0. A length below 5 adds nothing.
void FletcherSums(const uint8_t* frame, int32_t length, uint8_t& sumA, uint8_t& sumB);

// The exclusive or of the sentence's characters after the first (the '$'), up to its first NUL,
// each read as a signed byte: -128..127, negative when the 8-bit checksum has its top bit set.
// 0 for a sentence of one character or less.
int32_t XorChecksum(DString sentence);
