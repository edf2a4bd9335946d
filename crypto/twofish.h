// The TwoFish block cipher (128-bit blocks, 16 rounds, the published tables) in CBC mode, for the
// text cipher. Every key is zero-filled to 32 bytes and keyed as a 256-bit key, so a short key
// gives the 256-bit cipher of the padded key, not the cipher's 128- or 192-bit keying.
#pragma once

#include <cstdint>

inline constexpr int32_t kTwoFishBlockSize = 16;
inline constexpr int32_t kTwoFishKeyBytes = 32;

// One keying; it owns nothing. About 4 KiB, with the key-dependent S-boxes precomputed.
struct TwoFishContext {
  // The CBC initialisation vector; enciphering and deciphering never change it.
  uint8_t chainingVector[kTwoFishBlockSize];
  // The key length given to TwoFishInit, clamped into 0..255.
  int32_t keyLength;
  // K0..K3 input whitening, K4..K7 output whitening, K8..K39 the round keys.
  uint32_t subkeys[40];
  // For each byte value, the h function's byte path under the S words times one MDS column.
  uint32_t sboxes[4][256];
};

// Keys `context` with the first min(keyLength, 32) bytes of `key` followed by zero bytes and takes
// the 16 bytes of `iv` as the chaining vector; without `iv`, the vector is the MD5 digest of the
// first keyLength key bytes (keyLength clamped into 0..255). `key` may be null when keyLength is 0
// or less.
TwoFishContext& TwoFishInit(TwoFishContext& context, const uint8_t* key, int32_t keyLength,
                            const uint8_t* iv);

// Enciphers `length` bytes in place, chaining from the context's vector. Fails with the data
// untouched when `length` is negative or not a multiple of 16, or when the key length is below 1.
bool TwoFishEncryptCbc(const TwoFishContext& context, uint8_t* data, int32_t length);

// Deciphers `length` bytes in place. Fails with the data untouched when `length` is negative or not
// a multiple of 16; the key length is not checked.
bool TwoFishDecryptCbc(const TwoFishContext& context, uint8_t* data, int32_t length);

// One block each way under the context's key (no chaining): the cipher as its paper defines it.
void TwoFishEncryptBlock(const TwoFishContext& context, uint8_t block[kTwoFishBlockSize]);
void TwoFishDecryptBlock(const TwoFishContext& context, uint8_t block[kTwoFishBlockSize]);
