// Cipher block chaining over a block function of kWords little-endian 32-bit words, in place. The
// chaining words stay in locals, so one context serves any number of concurrent calls, and every
// call starts again from the initialisation vector.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/byte_order.h"

namespace cbc_detail {

// Words go out in 64-bit pairs: the compiler makes one store of each pair, where two adjacent
// 32-bit stores come out byte by byte.
template <size_t kWords>
inline void StoreWords(uint8_t* at, const uint32_t (&words)[kWords]) {
  static_assert(kWords % 2 == 0);
  for (size_t i = 0; i < kWords; i += 2) {
    StoreLe64(at + 4 * i, static_cast<uint64_t>(words[i + 1]) << 32 | words[i]);
  }
}

}  // namespace cbc_detail

// `encipher(words)` transforms one block in place; `blocks` blocks of 4 * kWords bytes at `data`.
template <size_t kWords, class Encipher>
inline void EncipherCbc(const uint8_t* iv, uint8_t* data, size_t blocks, Encipher encipher) {
  uint32_t chain[kWords];
  for (size_t i = 0; i < kWords; ++i) chain[i] = LoadLe32(iv + 4 * i);
  for (size_t block = 0; block < blocks; ++block, data += 4 * kWords) {
    for (size_t i = 0; i < kWords; ++i) chain[i] ^= LoadLe32(data + 4 * i);
    encipher(chain);
    cbc_detail::StoreWords(data, chain);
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
      words[i] ^= chain[i];
      chain[i] = cipherText[i];
    }
    cbc_detail::StoreWords(data, words);
  }
}
