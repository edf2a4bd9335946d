// The machine identity code, inside the library: the hardware identifier's text enciphered with
// RC5-32/12 in CBC mode under a fresh session key, the session key enciphered under the library
// key, both written as one base-32 group code (enciphered session key first).
#pragma once

#include <cstdint>

#include "hal/machine_key.h"
#include "strings/dstring.h"

inline constexpr int32_t kIdentityRounds = 12;
inline constexpr int32_t kSessionKeySize = 16;
// Identifier texts, padded to whole cipher blocks, stay below this many bytes.
inline constexpr int32_t kIdentityTextLimit = 240;
// The identifier text is the hexadecimal identifier's characters 8 up to 20.
inline constexpr int32_t kIdentityTextStart = 8;
inline constexpr int32_t kIdentityTextEnd = 20;

// 16 session key bytes from the library's random source: byte 0 is the last of 16 draws modulo
// 256, byte 15 the first. Returns the key length, 16, or the draws made before the system's random
// source refused one (fewer than 16).
int32_t RandomKeyBytes(uint8_t out[kSessionKeySize]);

// The identity code of `text` (padded with zeros to whole 8-byte blocks) into `code`; false (and
// `code` untouched) for an empty text or one of 240 bytes or more once padded.
bool EncipherIdentity(const DString& text, const MachineKey& key, DString& code);
