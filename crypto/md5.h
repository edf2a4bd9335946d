// MD5 digests (RFC 1321): the incremental form and the one-shot form built on it. The block ciphers
// derive their chaining vectors from keys with it, and the text ciphers check their texts with it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMd5DigestSize = 16;

// The state of one computation: the four chaining words, the 64-bit count of bytes absorbed (low
// and high words) and the bytes of the block not yet complete.
struct Md5Context {
  uint32_t state[4];
  uint32_t countLow;
  uint32_t countHigh;
  uint8_t block[64];
};

void Md5Init(Md5Context& context);
// Absorbs `length` bytes; null data absorbs nothing.
void Md5Update(Md5Context& context, const void* data, size_t length);
// Pads, writes the 16-byte digest and wipes the context (Md5Init starts it again).
void Md5Final(uint8_t out[kMd5DigestSize], Md5Context& context);

// The digest of `length` bytes; a negative length digests the NUL-terminated text at `data`, and
// a null pointer digests the empty message.
void Md5Digest(const void* data, int32_t length, uint8_t out[kMd5DigestSize]);
