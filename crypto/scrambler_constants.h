// The light scramblers' constants, chosen once for this library: texts scrambled under them must
// unscramble in every later build, so they never change (crypt_scramblers_test holds them).
#pragma once

#include <cstdint>

// TCrypt23: byte i is shifted by kCrypt23Start - i.
inline constexpr int32_t kCrypt23Start = 0x5D;

// TCryptNSM: byte i is shifted by (i mod kNsmCycle) - kNsmOffset, that is by -7..-2. The offset is
// at least kNsmCycle - 1 and at most 8, so enciphering only lowers bytes, by at most 8: no
// printable byte (0x20 and up) can shift to 0.
inline constexpr int32_t kNsmCycle = 6;
inline constexpr int32_t kNsmOffset = 7;

// TCryptZNT7: byte i is combined with (the low byte of i * kZnt7Multiplier) XOR kZnt7Mask.
inline constexpr uint32_t kZnt7Multiplier = 0x3B;
inline constexpr uint8_t kZnt7Mask = 0xA7;
