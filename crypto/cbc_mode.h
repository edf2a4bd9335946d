// Cipher block chaining over a block function of kWords little-endian 32-bit words, in place. The
// chaining words stay in locals, so one context serves any number of concurrent calls, and every
// call starts again from the initialisation vector.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/byte_order.h"

// `encipher(words)` transforms one block in place; `blocks` blocks of 4 * kWords bytes at `data`.
template <size_t kWords, class Encipher>
inline void EncipherCbc(const uint8_t* iv, uint8_t* data, size_t blocks, Encipher encipher) {
  uint32_t chain[kWords];
  for (size_t i = 0; i < kWords; ++i) chain[i] = LoadLe32(iv + 4 * i);
  for (size_t block = 0; block < blocks; ++block, data += 4 * kWords) {
    for (size_t i = 0; i < kWords; ++i) chain[i] ^= LoadLe32(data + 4 * i);
    encipher(chain);
    for (size_t i = 0; i < kWords; ++i) StoreLe32(data + 4 * i, chain[i]);
  }
}

template <size_t kWords, class Decipher>
inline void DecipherCbc(const uint8_t* iv, uint8_t* data, size_t blocks, Decipher decipher) {
  uint32_t chain[kWords];
  for (size_t i = 0; i < kWords; ++i) chain[i] = LoadLe32(iv + 4 * i);
  for (size_t block = 0; block < blocks; ++block, data += 4 * kWords) {
    uint32_t words[kWords];
    uint32_t cipherText[kWords];
    for (size_t i = 0; i < kWords; ++i) words[i] = cipherText[i] = LoadLe32(data + 4 * i);
    decipher(words);
    for (size_t i = 0; i < kWords; ++i) {
      StoreLe32(data + 4 * i, words[i] ^ chain[i]);
      chain[i] = cipherText[i];
    }
  }
}
