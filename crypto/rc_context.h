// The context RC5 and RC6 share (chaining vector, rounds, key length, owned key schedule) and the
// key set-up both ciphers run: the published RC5/RC6 schedule over at least four key words, with
// the chaining vector taken from the caller or derived from the key by MD5. The two ciphers differ
// only in the schedule's size and in their block functions.
#pragma once

#include <cstdint>
#include <memory>

class RcContext {
 public:
  RcContext() = default;
  RcContext(const RcContext&) = delete;
  RcContext& operator=(const RcContext&) = delete;
  // Wipes the schedule before releasing it.
  ~RcContext();

  // The initialisation vector: RC5 uses the first 8 bytes, RC6 all 16.
  uint8_t chainingVector[16] = {};
  int32_t rounds = 0;
  // The key length in use, 0..255.
  int32_t keyLength = 0;
  // The key schedule S of expandedKeySize words; null until the context is set up.
  std::unique_ptr<uint32_t[]> expandedKey;
  int32_t expandedKeySize = 0;
};

inline constexpr int32_t kRcMaxRounds = 255;
inline constexpr int32_t kRcMaxKeyLength = 255;

// Sets the context up for `key` (its first keyLength bytes, clamped to 0..255; a null key is the
// empty key) and `rounds` (clamped to 0..255). The schedule has 2 * (rounds + extraRounds) words
// (RC5 1, RC6 2). With an `iv`, its first ivSize bytes are the chaining vector; without one the
// MD5 digest of the key is. Replaces (and wipes) any earlier schedule.
void RcSetUp(RcContext& context, const void* key, int32_t keyLength, const void* iv, int32_t ivSize,
             int32_t rounds, int32_t extraRounds);

// Whether CBC may run over `length` bytes at `data` in blocks of `blockSize`: a length that is a
// non-negative multiple of the block size, data unless the length is 0, a context that was set up,
// and to encipher also a key of at least one byte.
enum class CbcDirection { kEncipher, kDecipher };
bool RcCanRunCbc(const RcContext& context, const void* data, int32_t length, int32_t blockSize,
                 CbcDirection direction);
