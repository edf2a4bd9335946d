// MD5 as RFC 1321 defines it. The compression function is written out step by step, so the
// compiler keeps the four words in registers and the constants as immediates; the auxiliary
// functions use the equivalent forms with fewer operations (F as d ^ (b & (c ^ d)), G's two terms
// added).
#include "crypto/md5.h"

#include <bit>
#include <cstring>

#include "crypto/md5_constants.h"
#include "crypto/secure_wipe.h"
#include "runtime/byte_order.h"

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

constexpr uint32_t F(uint32_t b, uint32_t c, uint32_t d) {
  return d ^ (b & (c ^ d));
}
constexpr uint32_t H(uint32_t b, uint32_t c, uint32_t d) {
  return b ^ (c ^ d);
}
constexpr uint32_t I(uint32_t b, uint32_t c, uint32_t d) {
  return c ^ (b | ~d);
}

template <uint32_t (*Round)(uint32_t, uint32_t, uint32_t), int kShift>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                 uint32_t constant) {
  a = b + std::rotl(a + word + constant + Round(b, c, d), kShift);
}

// G is (b & d) | (c & ~d); the two terms share no bits, so they are added one at a time, the one
// without b (the word the previous step just computed) first, which shortens the chain of steps.
template <int kShift>
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                  uint32_t constant) {
  a = b + std::rotl(a + word + constant + (c & ~d) + (b & d), kShift);
}

// Compresses `count` consecutive 64-byte blocks into the state, which stays in registers from one
// block to the next. The message words are read where the steps use them: copied into an array
// first, they went through the stack.
void Transform(uint32_t state[4], const uint8_t* block, size_t count) {
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];
  for (; count != 0; --count, block += 64) {
    auto x = [block](int i) { return LoadLe32(block + 4 * i); };
    const uint32_t a0 = a;
    const uint32_t b0 = b;
    const uint32_t c0 = c;
    const uint32_t d0 = d;

    Step<F, 7>(a, b, c, d, x(0), kMd5SineConstants[0]);
    Step<F, 12>(d, a, b, c, x(1), kMd5SineConstants[1]);
    Step<F, 17>(c, d, a, b, x(2), kMd5SineConstants[2]);
    Step<F, 22>(b, c, d, a, x(3), kMd5SineConstants[3]);
    Step<F, 7>(a, b, c, d, x(4), kMd5SineConstants[4]);
    Step<F, 12>(d, a, b, c, x(5), kMd5SineConstants[5]);
    Step<F, 17>(c, d, a, b, x(6), kMd5SineConstants[6]);
    Step<F, 22>(b, c, d, a, x(7), kMd5SineConstants[7]);
    Step<F, 7>(a, b, c, d, x(8), kMd5SineConstants[8]);
    Step<F, 12>(d, a, b, c, x(9), kMd5SineConstants[9]);
    Step<F, 17>(c, d, a, b, x(10), kMd5SineConstants[10]);
    Step<F, 22>(b, c, d, a, x(11), kMd5SineConstants[11]);
    Step<F, 7>(a, b, c, d, x(12), kMd5SineConstants[12]);
    Step<F, 12>(d, a, b, c, x(13), kMd5SineConstants[13]);
    Step<F, 17>(c, d, a, b, x(14), kMd5SineConstants[14]);
    Step<F, 22>(b, c, d, a, x(15), kMd5SineConstants[15]);

    StepG<5>(a, b, c, d, x(1), kMd5SineConstants[16]);
    StepG<9>(d, a, b, c, x(6), kMd5SineConstants[17]);
    StepG<14>(c, d, a, b, x(11), kMd5SineConstants[18]);
    StepG<20>(b, c, d, a, x(0), kMd5SineConstants[19]);
    StepG<5>(a, b, c, d, x(5), kMd5SineConstants[20]);
    StepG<9>(d, a, b, c, x(10), kMd5SineConstants[21]);
    StepG<14>(c, d, a, b, x(15), kMd5SineConstants[22]);
    StepG<20>(b, c, d, a, x(4), kMd5SineConstants[23]);
    StepG<5>(a, b, c, d, x(9), kMd5SineConstants[24]);
    StepG<9>(d, a, b, c, x(14), kMd5SineConstants[25]);
    StepG<14>(c, d, a, b, x(3), kMd5SineConstants[26]);
    StepG<20>(b, c, d, a, x(8), kMd5SineConstants[27]);
    StepG<5>(a, b, c, d, x(13), kMd5SineConstants[28]);
    StepG<9>(d, a, b, c, x(2), kMd5SineConstants[29]);
    StepG<14>(c, d, a, b, x(7), kMd5SineConstants[30]);
    StepG<20>(b, c, d, a, x(12), kMd5SineConstants[31]);

    Step<H, 4>(a, b, c, d, x(5), kMd5SineConstants[32]);
    Step<H, 11>(d, a, b, c, x(8), kMd5SineConstants[33]);
    Step<H, 16>(c, d, a, b, x(11), kMd5SineConstants[34]);
    Step<H, 23>(b, c, d, a, x(14), kMd5SineConstants[35]);
    Step<H, 4>(a, b, c, d, x(1), kMd5SineConstants[36]);
    Step<H, 11>(d, a, b, c, x(4), kMd5SineConstants[37]);
    Step<H, 16>(c, d, a, b, x(7), kMd5SineConstants[38]);
    Step<H, 23>(b, c, d, a, x(10), kMd5SineConstants[39]);
    Step<H, 4>(a, b, c, d, x(13), kMd5SineConstants[40]);
    Step<H, 11>(d, a, b, c, x(0), kMd5SineConstants[41]);
    Step<H, 16>(c, d, a, b, x(3), kMd5SineConstants[42]);
    Step<H, 23>(b, c, d, a, x(6), kMd5SineConstants[43]);
    Step<H, 4>(a, b, c, d, x(9), kMd5SineConstants[44]);
    Step<H, 11>(d, a, b, c, x(12), kMd5SineConstants[45]);
    Step<H, 16>(c, d, a, b, x(15), kMd5SineConstants[46]);
    Step<H, 23>(b, c, d, a, x(2), kMd5SineConstants[47]);

    Step<I, 6>(a, b, c, d, x(0), kMd5SineConstants[48]);
    Step<I, 10>(d, a, b, c, x(7), kMd5SineConstants[49]);
    Step<I, 15>(c, d, a, b, x(14), kMd5SineConstants[50]);
    Step<I, 21>(b, c, d, a, x(5), kMd5SineConstants[51]);
    Step<I, 6>(a, b, c, d, x(12), kMd5SineConstants[52]);
    Step<I, 10>(d, a, b, c, x(3), kMd5SineConstants[53]);
    Step<I, 15>(c, d, a, b, x(10), kMd5SineConstants[54]);
    Step<I, 21>(b, c, d, a, x(1), kMd5SineConstants[55]);
    Step<I, 6>(a, b, c, d, x(8), kMd5SineConstants[56]);
    Step<I, 10>(d, a, b, c, x(15), kMd5SineConstants[57]);
    Step<I, 15>(c, d, a, b, x(6), kMd5SineConstants[58]);
    Step<I, 21>(b, c, d, a, x(13), kMd5SineConstants[59]);
    Step<I, 6>(a, b, c, d, x(4), kMd5SineConstants[60]);
    Step<I, 10>(d, a, b, c, x(11), kMd5SineConstants[61]);
    Step<I, 15>(c, d, a, b, x(2), kMd5SineConstants[62]);
    Step<I, 21>(b, c, d, a, x(9), kMd5SineConstants[63]);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// The padding of a message whose last `rest` (< 64) bytes are at `tail`, built in place in one
// block, or two when fewer than 9 bytes remain for the 0x80 byte and the bit count; then the digest
// written out. The padding block holds message bytes and is wiped.
void Finish(uint32_t state[4], const uint8_t* tail, size_t rest, uint64_t byteCount,
            uint8_t out[kMd5DigestSize]) {
  uint8_t padding[128] = {};
  if (rest != 0) std::memcpy(padding, tail, rest);
  padding[rest] = 0x80;
  size_t blocks = rest < 56 ? 1 : 2;
  StoreLe64(padding + 64 * blocks - 8, byteCount << 3);
  Transform(state, padding, blocks);
  for (int i = 0; i < 4; ++i) StoreLe32(out + 4 * i, state[i]);
  SecureWipe(padding, 64 * blocks);
}

}  // namespace

void Md5Init(Md5Context& context) {
  for (int i = 0; i < 4; ++i) context.state[i] = kInitialState[i];
  context.countLow = 0;
  context.countHigh = 0;
}

void Md5Update(Md5Context& context, const void* data, size_t length) {
  if (data == nullptr || length == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t used = context.countLow % 64;
  uint64_t count = (static_cast<uint64_t>(context.countHigh) << 32 | context.countLow) + length;
  context.countLow = static_cast<uint32_t>(count);
  context.countHigh = static_cast<uint32_t>(count >> 32);

  if (used != 0) {
    size_t take = 64 - used;
    if (length < take) {
      std::memcpy(context.block + used, bytes, length);
      return;
    }
    std::memcpy(context.block + used, bytes, take);
    Transform(context.state, context.block, 1);
    bytes += take;
    length -= take;
  }
  Transform(context.state, bytes, length / 64);
  if (length % 64 != 0) std::memcpy(context.block, bytes + length / 64 * 64, length % 64);
}

void Md5Final(uint8_t out[kMd5DigestSize], Md5Context& context) {
  uint64_t count = static_cast<uint64_t>(context.countHigh) << 32 | context.countLow;
  Finish(context.state, context.block, count % 64, count, out);
  SecureWipe(&context, sizeof context);
}

// Whole blocks straight from the message, then the padding: the same digest as Md5Init, Md5Update
// and Md5Final, without copying the message through a context.
void Md5Digest(const void* data, int32_t length, uint8_t out[kMd5DigestSize]) {
  size_t size = 0;
  if (data != nullptr) {
    size = length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t state[4] = {kInitialState[0], kInitialState[1], kInitialState[2], kInitialState[3]};
  Transform(state, bytes, size / 64);
  Finish(state, bytes + size / 64 * 64, size % 64, size, out);
}
