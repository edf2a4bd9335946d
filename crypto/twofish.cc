// TwoFish with k = 4 for every key: the key schedule builds the 40 subkeys and the four
// key-dependent S-boxes once, so that each round's g function is four lookups and three XORs.
// Blocks are read and written as four little-endian words, as the cipher prescribes.
#include "crypto/twofish.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/cbc_mode.h"
#include "crypto/md5.h"
#include "crypto/secure_wipe.h"
#include "crypto/twofish_tables.h"
#include "runtime/byte_order.h"

namespace {

uint8_t ByteOf(uint32_t word, int index) {
  return static_cast<uint8_t>(word >> (8 * index));
}

// GF(2^8) product modulo x^8 + x^6 + x^3 + x^2 + 1 (0x14D), the Reed-Solomon code's field.
uint8_t RsMultiply(uint8_t a, uint8_t b) {
  unsigned product = 0;
  unsigned shifted = a;
  for (unsigned rest = b; rest != 0; rest >>= 1) {
    if ((rest & 1U) != 0) product ^= shifted;
    shifted <<= 1;
    if ((shifted & 0x100U) != 0) shifted ^= 0x14DU;
  }
  return static_cast<uint8_t>(product);
}

// The S word of eight key bytes: their Reed-Solomon product, row i in byte i.
uint32_t ReedSolomonWord(const uint8_t keyBytes[8]) {
  uint32_t word = 0;
  for (int row = 0; row < 4; ++row) {
    uint8_t sum = 0;
    for (int column = 0; column < 8; ++column) {
      sum = static_cast<uint8_t>(sum ^
                                 RsMultiply(kTwoFishReedSolomon[row][column], keyBytes[column]));
    }
    word |= static_cast<uint32_t>(sum) << (8 * row);
  }
  return word;
}

// The h function's path for byte `j` of its input under the list l[0..3] (k = 4), up to but not
// including the last q, which kTwoFishMdsQ folds into the MDS column.
uint8_t HBytePath(int j, uint8_t x, const uint32_t l[4]) {
  const uint8_t* q0 = kTwoFishQ0;
  const uint8_t* q1 = kTwoFishQ1;
  switch (j) {
    case 0:
      return static_cast<uint8_t>(
          q0[q0[q1[q1[x] ^ ByteOf(l[3], 0)] ^ ByteOf(l[2], 0)] ^ ByteOf(l[1], 0)] ^
          ByteOf(l[0], 0));
    case 1:
      return static_cast<uint8_t>(
          q0[q1[q1[q0[x] ^ ByteOf(l[3], 1)] ^ ByteOf(l[2], 1)] ^ ByteOf(l[1], 1)] ^
          ByteOf(l[0], 1));
    case 2:
      return static_cast<uint8_t>(
          q1[q0[q0[q0[x] ^ ByteOf(l[3], 2)] ^ ByteOf(l[2], 2)] ^ ByteOf(l[1], 2)] ^
          ByteOf(l[0], 2));
    default:
      return static_cast<uint8_t>(
          q1[q1[q0[q1[x] ^ ByteOf(l[3], 3)] ^ ByteOf(l[2], 3)] ^ ByteOf(l[1], 3)] ^
          ByteOf(l[0], 3));
  }
}

// h(X, L) for a word whose four bytes are all `x`, as the key schedule uses it.
uint32_t H(uint8_t x, const uint32_t l[4]) {
  uint32_t word = 0;
  for (int j = 0; j < 4; ++j) word ^= kTwoFishMdsQ[j][HBytePath(j, x, l)];
  return word;
}

// Byte `index` of a word as a table index.
size_t IndexOf(uint32_t word, int index) {
  return (word >> (8 * index)) & 0xFFU;
}

uint32_t G(const TwoFishContext& c, uint32_t x) {
  return c.sboxes[0][IndexOf(x, 0)] ^ c.sboxes[1][IndexOf(x, 1)] ^ c.sboxes[2][IndexOf(x, 2)] ^
         c.sboxes[3][IndexOf(x, 3)];
}

// g of the word rotated left by 8, without the rotation.
uint32_t GRotated(const TwoFishContext& c, uint32_t x) {
  return c.sboxes[0][IndexOf(x, 3)] ^ c.sboxes[1][IndexOf(x, 0)] ^ c.sboxes[2][IndexOf(x, 1)] ^
         c.sboxes[3][IndexOf(x, 2)];
}

// The block as four words; the cipher runs on them in place.
using Words = uint32_t[4];

void LoadWords(Words w, const uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) w[i] = LoadLe32(bytes + 4 * i);
}

void StoreWords(uint8_t* bytes, const Words w) {
  for (int i = 0; i < 4; ++i) StoreLe32(bytes + 4 * i, w[i]);
}

// One round: the g values of the half (a, b), through the PHT and the round keys, into the other
// half (x, y); y's rotation is on its old value, off the path of the g values. `b` left the
// previous round without a rotation behind its last XOR, so its g value is ready first and is
// computed first, with its share of the PHT and the round keys (the compiler may regroup the sums,
// but this order schedules best of the forms measured).
[[gnu::always_inline]] inline void Round(const TwoFishContext& c, uint32_t a, uint32_t b,
                                         uint32_t& x, uint32_t& y, const uint32_t* roundKeys) {
  uint32_t t1 = GRotated(c, b);
  uint32_t early0 = t1 + roundKeys[0];
  uint32_t early1 = 2 * t1 + roundKeys[1];
  uint32_t t0 = G(c, a);
  x = std::rotr(x ^ (t0 + early0), 1);
  y = std::rotl(y, 1) ^ (t0 + early1);
}

// The sixteen rounds on the whitened input words; `w` ends as the output words before the output
// whitening, the last swap undone by renaming. Inlined into the CBC loop, which keeps the block in
// registers from one block to the next.
[[gnu::always_inline]] inline void EncipherRounds(const TwoFishContext& c, uint32_t& w0,
                                                  uint32_t& w1, uint32_t& w2, uint32_t& w3) {
  uint32_t r0 = w0;
  uint32_t r1 = w1;
  uint32_t r2 = w2;
  uint32_t r3 = w3;
  // Unrolled, the round keys become fixed offsets.
#pragma GCC unroll 8
  for (int round = 0; round < 16; round += 2) {
    const uint32_t* roundKeys = c.subkeys + 8 + 2 * round;
    Round(c, r0, r1, r2, r3, roundKeys);
    Round(c, r2, r3, r0, r1, roundKeys + 2);
  }
  w0 = r2;
  w1 = r3;
  w2 = r0;
  w3 = r1;
}

[[gnu::always_inline]] inline void Decipher(const TwoFishContext& c, Words w) {
  const uint32_t* k = c.subkeys;
  uint32_t r2 = w[0] ^ k[4];
  uint32_t r3 = w[1] ^ k[5];
  uint32_t r0 = w[2] ^ k[6];
  uint32_t r1 = w[3] ^ k[7];
#pragma GCC unroll 8
  for (int round = 14; round >= 0; round -= 2) {
    const uint32_t* rk = k + 8 + 2 * round;
    uint32_t t0 = G(c, r2);
    uint32_t t1 = GRotated(c, r3);
    r0 = std::rotl(r0, 1) ^ (t0 + t1 + rk[2]);
    r1 = std::rotr(r1 ^ (t0 + 2 * t1 + rk[3]), 1);
    t0 = G(c, r0);
    t1 = GRotated(c, r1);
    r2 = std::rotl(r2, 1) ^ (t0 + t1 + rk[0]);
    r3 = std::rotr(r3 ^ (t0 + 2 * t1 + rk[1]), 1);
  }
  w[0] = r0 ^ k[0];
  w[1] = r1 ^ k[1];
  w[2] = r2 ^ k[2];
  w[3] = r3 ^ k[3];
}

bool IsWholeBlocks(int32_t length) {
  return length >= 0 && length % kTwoFishBlockSize == 0;
}

}  // namespace

TwoFishContext& TwoFishInit(TwoFishContext& context, const uint8_t* key, int32_t keyLength,
                            const uint8_t* iv) {
  context.keyLength = std::clamp(keyLength, 0, 255);
  if (iv != nullptr) {
    std::memcpy(context.chainingVector, iv, kTwoFishBlockSize);
  } else {
    Md5Digest(key, context.keyLength, context.chainingVector);
  }

  // Longer keys are cut to the buffer: the cipher keys with at most 32 bytes.
  uint8_t keyBuffer[kTwoFishKeyBytes] = {};
  if (context.keyLength > 0) {
    std::memcpy(keyBuffer, key, static_cast<size_t>(std::min(context.keyLength, kTwoFishKeyBytes)));
  }
  uint32_t even[4];  // Me: M0, M2, M4, M6
  uint32_t odd[4];   // Mo: M1, M3, M5, M7
  uint32_t s[4];     // S3, S2, S1, S0: the list the g function runs under
  for (int i = 0; i < 4; ++i) {
    even[i] = LoadLe32(keyBuffer + 8 * i);
    odd[i] = LoadLe32(keyBuffer + 8 * i + 4);
    s[3 - i] = ReedSolomonWord(keyBuffer + 8 * i);
  }

  for (int i = 0; i < 40; i += 2) {
    uint32_t a = H(static_cast<uint8_t>(i), even);
    uint32_t b = std::rotl(H(static_cast<uint8_t>(i + 1), odd), 8);
    context.subkeys[i] = a + b;
    context.subkeys[i + 1] = std::rotl(a + 2 * b, 9);
  }
  for (int x = 0; x < 256; ++x) {
    for (int j = 0; j < 4; ++j) {
      context.sboxes[j][x] = kTwoFishMdsQ[j][HBytePath(j, static_cast<uint8_t>(x), s)];
    }
  }

  SecureWipe(keyBuffer, sizeof keyBuffer);
  SecureWipe(even, sizeof even);
  SecureWipe(odd, sizeof odd);
  SecureWipe(s, sizeof s);
  return context;
}

void TwoFishEncryptBlock(const TwoFishContext& context, uint8_t block[kTwoFishBlockSize]) {
  Words w;
  LoadWords(w, block);
  for (int i = 0; i < 4; ++i) w[i] ^= context.subkeys[i];
  EncipherRounds(context, w[0], w[1], w[2], w[3]);
  for (int i = 0; i < 4; ++i) w[i] ^= context.subkeys[4 + i];
  StoreWords(block, w);
}

void TwoFishDecryptBlock(const TwoFishContext& context, uint8_t block[kTwoFishBlockSize]) {
  Words w;
  LoadWords(w, block);
  Decipher(context, w);
  StoreWords(block, w);
}

// The chain from one block to the next is the cipher's critical path: the output whitening of a
// block, the XOR with the next plaintext block and that block's input whitening fold into one XOR
// with a word computed off the path (plaintext ^ K0..K3 ^ K4..K7). The block stays in four scalars:
// as an array the compiler moves it through vector registers between two blocks, which costs more
// than the XORs.
bool TwoFishEncryptCbc(const TwoFishContext& context, uint8_t* data, int32_t length) {
  if (!IsWholeBlocks(length) || context.keyLength < 1) return false;
  if (length == 0) return true;
  const uint32_t* k = context.subkeys;
  const uint8_t* iv = context.chainingVector;
  uint32_t w0 = LoadLe32(iv) ^ k[0] ^ LoadLe32(data);
  uint32_t w1 = LoadLe32(iv + 4) ^ k[1] ^ LoadLe32(data + 4);
  uint32_t w2 = LoadLe32(iv + 8) ^ k[2] ^ LoadLe32(data + 8);
  uint32_t w3 = LoadLe32(iv + 12) ^ k[3] ^ LoadLe32(data + 12);
  for (uint8_t* end = data + length;;) {
    EncipherRounds(context, w0, w1, w2, w3);
    StoreLe32(data, w0 ^ k[4]);
    StoreLe32(data + 4, w1 ^ k[5]);
    StoreLe32(data + 8, w2 ^ k[6]);
    StoreLe32(data + 12, w3 ^ k[7]);
    data += kTwoFishBlockSize;
    if (data == end) return true;
    w0 ^= (k[0] ^ k[4]) ^ LoadLe32(data);
    w1 ^= (k[1] ^ k[5]) ^ LoadLe32(data + 4);
    w2 ^= (k[2] ^ k[6]) ^ LoadLe32(data + 8);
    w3 ^= (k[3] ^ k[7]) ^ LoadLe32(data + 12);
  }
}

bool TwoFishDecryptCbc(const TwoFishContext& context, uint8_t* data, int32_t length) {
  if (!IsWholeBlocks(length)) return false;
  DecipherCbc<4>(context.chainingVector, data, static_cast<size_t>(length / kTwoFishBlockSize),
                 [&context](uint32_t* words) { Decipher(context, words); });
  return true;
}
