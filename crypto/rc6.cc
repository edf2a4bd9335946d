// The RC6 block function and its standard inverse, framed by the shared CBC loop, which keeps the
// chaining in one place for RC5 and RC6.
#include "crypto/rc6.h"

#include <bit>

#include "crypto/cbc_mode.h"

namespace {

// Pairs of key words beyond one per round: s[0] and s[1] go in before the rounds, s[2r + 2] and
// s[2r + 3] after them. With 20 rounds that makes 44 words.
constexpr int32_t kRc6ExtraRounds = 2;

int Amount(uint32_t word) {
  return static_cast<int>(word & 31);
}

// The data-dependent rotation amount of a round: rotl(x * (2x + 1), 5).
uint32_t Mix(uint32_t x) {
  // Products and sums wrap modulo 2^32, as the cipher requires. For x = 3 the sum is 2 * 9 + 3 =
  // 21, and rotating by 5 gives 672.
  uint32_t square = x * x;
  return std::rotl(2 * square + x, 5);
}

}  // namespace

void Rc6Init(Rc6Context& context, const void* key, int32_t keyLength, const void* iv,
             int32_t rounds) {
  RcSetUp(context, key, keyLength, iv, kRc6BlockSize, rounds, kRc6ExtraRounds);
}

bool Rc6EncryptCbc(const Rc6Context& context, void* data, int32_t length) {
  if (!RcCanRunCbc(context, data, length, kRc6BlockSize, CbcDirection::kEncipher)) return false;
  const uint32_t* s = context.expandedKey.get();
  const int32_t r = context.rounds;
  EncipherCbc<4>(context.chainingVector, static_cast<uint8_t*>(data),
                 static_cast<size_t>(length / kRc6BlockSize), [s, r](uint32_t(&w)[4]) {
                   uint32_t a = w[0];
                   // Before the rounds only `b` and `d` receive key words; `a` and `c` receive
                   // theirs after the last round.
                   uint32_t b = w[1] + s[0];
                   uint32_t c = w[2];
                   uint32_t d = w[3] + s[1];
                   for (int32_t i = 1; i <= r; ++i) {
                     uint32_t x = Mix(b);
                     uint32_t y = Mix(d);
                     // The amounts cross over: `a` is mixed with x but rotated by y, and `c` the
                     // other way round. Both results wait in temporaries because the four words
                     // change places next, and assigning early would lose a word still to be
                     // moved.
                     uint32_t nextA = std::rotl(a ^ x, Amount(y)) + s[2 * i];
                     uint32_t nextC = std::rotl(c ^ y, Amount(x)) + s[2 * i + 1];
                     a = b;
                     b = nextC;
                     c = d;
                     d = nextA;
                   }
                   w[0] = a + s[2 * r + 2];
                   w[1] = b;
                   w[2] = c + s[2 * r + 3];
                   w[3] = d;
                 });
  return true;
}

bool Rc6DecryptCbc(const Rc6Context& context, void* data, int32_t length) {
  if (!RcCanRunCbc(context, data, length, kRc6BlockSize, CbcDirection::kDecipher)) return false;
  const uint32_t* s = context.expandedKey.get();
  const int32_t r = context.rounds;
  DecipherCbc<4>(context.chainingVector, static_cast<uint8_t*>(data),
                 static_cast<size_t>(length / kRc6BlockSize), [s, r](uint32_t(&w)[4]) {
                   // The additions made after the last round come off first. `b` and `d` had none
                   // there, so they are taken as they are.
                   uint32_t a = w[0] - s[2 * r + 2];
                   uint32_t b = w[1];
                   uint32_t c = w[2] - s[2 * r + 3];
                   uint32_t d = w[3];
                   for (int32_t i = r; i >= 1; --i) {
                     // Undo the rotation of the words first: (a, b, c, d) were (b, c, d, a).
                     uint32_t encipheredA = d;
                     uint32_t encipheredC = b;
                     d = c;
                     b = a;
                     // A round leaves the values of `b` and `d` unchanged, merely moving them, so
                     // once they are back in place Mix gives the same x and y as in enciphering.
                     // Computed before the move, they would come from the wrong words.
                     uint32_t x = Mix(b);
                     uint32_t y = Mix(d);
                     c = std::rotr(encipheredC - s[2 * i + 1], Amount(x)) ^ y;
                     a = std::rotr(encipheredA - s[2 * i], Amount(y)) ^ x;
                   }
                   w[0] = a;
                   // s[0] and s[1] were added before the first round, so they are subtracted last.
                   w[1] = b - s[0];
                   w[2] = c;
                   w[3] = d - s[1];
                 });
  return true;
}
