// The RC5 block function and its inverse, framed by the shared CBC loop, which keeps the chaining
// in one place for RC5 and RC6.
#include "crypto/rc5.h"

#include <bit>

#include "crypto/cbc_mode.h"

namespace {

// Pairs of key words needed beyond one pair per round. The rounds use s[2] to s[2r + 1], and s[0]
// and s[1] are added before them, so 12 rounds need 26 words.
constexpr int32_t kRc5ExtraRounds = 1;

// Only the low five bits of a word choose the rotation: 35 rotates by 3.
int Amount(uint32_t word) {
  return static_cast<int>(word & 31);
}

}  // namespace

void Rc5Init(Rc5Context& context, const void* key, int32_t keyLength, const void* iv,
             int32_t rounds) {
  RcSetUp(context, key, keyLength, iv, kRc5BlockSize, rounds, kRc5ExtraRounds);
}

bool Rc5EncryptCbc(const Rc5Context& context, void* data, int32_t length) {
  if (!RcCanRunCbc(context, data, length, kRc5BlockSize, CbcDirection::kEncipher)) return false;
  const uint32_t* s = context.expandedKey.get();
  const int32_t r = context.rounds;
  EncipherCbc<2>(context.chainingVector, static_cast<uint8_t*>(data),
                 static_cast<size_t>(length / kRc5BlockSize), [s, r](uint32_t(&w)[2]) {
                   uint32_t a = w[0] + s[0];
                   uint32_t b = w[1] + s[1];
                   // With zero rounds the loop is skipped and just the two key additions remain.
                   for (int32_t i = 1; i <= r; ++i) {
                     a = std::rotl(a ^ b, Amount(b)) + s[2 * i];
                     // Uses the `a` computed on the line above, not the one the round began with,
                     // so the two lines cannot change places.
                     b = std::rotl(b ^ a, Amount(a)) + s[2 * i + 1];
                   }
                   w[0] = a;
                   w[1] = b;
                 });
  return true;
}

bool Rc5DecryptCbc(const Rc5Context& context, void* data, int32_t length) {
  if (!RcCanRunCbc(context, data, length, kRc5BlockSize, CbcDirection::kDecipher)) return false;
  const uint32_t* s = context.expandedKey.get();
  const int32_t r = context.rounds;
  DecipherCbc<2>(context.chainingVector, static_cast<uint8_t*>(data),
                 static_cast<size_t>(length / kRc5BlockSize), [s, r](uint32_t(&w)[2]) {
                   uint32_t a = w[0];
                   uint32_t b = w[1];
                   // Rounds are undone from last to first, and within a round `b` before `a`: `b`
                   // was changed last, using the `a` still held here. The recovered `b` then
                   // supplies both the amount and the XOR that undo `a`.
                   for (int32_t i = r; i >= 1; --i) {
                     b = std::rotr(b - s[2 * i + 1], Amount(a)) ^ a;
                     a = std::rotr(a - s[2 * i], Amount(b)) ^ b;
                   }
                   w[0] = a - s[0];
                   w[1] = b - s[1];
                 });
  return true;
}
