// MD5 as RFC 1321 defines it. The compression function is written out step by step with its
// constants inline, so the compiler keeps the four words in registers; the auxiliary functions use
// the equivalent forms with fewer operations (F as d ^ (b & (c ^ d)), G's two terms added).
#include "crypto/md5.h"

#include <bit>
#include <cstring>

#include "crypto/secure_wipe.h"
#include "runtime/byte_order.h"

namespace {

constexpr uint32_t F(uint32_t b, uint32_t c, uint32_t d) {
  return d ^ (b & (c ^ d));
}
// (b & d) and (c & ~d) share no bits, so their sum is their union.
constexpr uint32_t G(uint32_t b, uint32_t c, uint32_t d) {
  return (b & d) + (c & ~d);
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

void Transform(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];

  Step<F, 7>(a, b, c, d, x[0], 0xd76aa478);
  Step<F, 12>(d, a, b, c, x[1], 0xe8c7b756);
  Step<F, 17>(c, d, a, b, x[2], 0x242070db);
  Step<F, 22>(b, c, d, a, x[3], 0xc1bdceee);
  Step<F, 7>(a, b, c, d, x[4], 0xf57c0faf);
  Step<F, 12>(d, a, b, c, x[5], 0x4787c62a);
  Step<F, 17>(c, d, a, b, x[6], 0xa8304613);
  Step<F, 22>(b, c, d, a, x[7], 0xfd469501);
  Step<F, 7>(a, b, c, d, x[8], 0x698098d8);
  Step<F, 12>(d, a, b, c, x[9], 0x8b44f7af);
  Step<F, 17>(c, d, a, b, x[10], 0xffff5bb1);
  Step<F, 22>(b, c, d, a, x[11], 0x895cd7be);
  Step<F, 7>(a, b, c, d, x[12], 0x6b901122);
  Step<F, 12>(d, a, b, c, x[13], 0xfd987193);
  Step<F, 17>(c, d, a, b, x[14], 0xa679438e);
  Step<F, 22>(b, c, d, a, x[15], 0x49b40821);

  Step<G, 5>(a, b, c, d, x[1], 0xf61e2562);
  Step<G, 9>(d, a, b, c, x[6], 0xc040b340);
  Step<G, 14>(c, d, a, b, x[11], 0x265e5a51);
  Step<G, 20>(b, c, d, a, x[0], 0xe9b6c7aa);
  Step<G, 5>(a, b, c, d, x[5], 0xd62f105d);
  Step<G, 9>(d, a, b, c, x[10], 0x02441453);
  Step<G, 14>(c, d, a, b, x[15], 0xd8a1e681);
  Step<G, 20>(b, c, d, a, x[4], 0xe7d3fbc8);
  Step<G, 5>(a, b, c, d, x[9], 0x21e1cde6);
  Step<G, 9>(d, a, b, c, x[14], 0xc33707d6);
  Step<G, 14>(c, d, a, b, x[3], 0xf4d50d87);
  Step<G, 20>(b, c, d, a, x[8], 0x455a14ed);
  Step<G, 5>(a, b, c, d, x[13], 0xa9e3e905);
  Step<G, 9>(d, a, b, c, x[2], 0xfcefa3f8);
  Step<G, 14>(c, d, a, b, x[7], 0x676f02d9);
  Step<G, 20>(b, c, d, a, x[12], 0x8d2a4c8a);

  Step<H, 4>(a, b, c, d, x[5], 0xfffa3942);
  Step<H, 11>(d, a, b, c, x[8], 0x8771f681);
  Step<H, 16>(c, d, a, b, x[11], 0x6d9d6122);
  Step<H, 23>(b, c, d, a, x[14], 0xfde5380c);
  Step<H, 4>(a, b, c, d, x[1], 0xa4beea44);
  Step<H, 11>(d, a, b, c, x[4], 0x4bdecfa9);
  Step<H, 16>(c, d, a, b, x[7], 0xf6bb4b60);
  Step<H, 23>(b, c, d, a, x[10], 0xbebfbc70);
  Step<H, 4>(a, b, c, d, x[13], 0x289b7ec6);
  Step<H, 11>(d, a, b, c, x[0], 0xeaa127fa);
  Step<H, 16>(c, d, a, b, x[3], 0xd4ef3085);
  Step<H, 23>(b, c, d, a, x[6], 0x04881d05);
  Step<H, 4>(a, b, c, d, x[9], 0xd9d4d039);
  Step<H, 11>(d, a, b, c, x[12], 0xe6db99e5);
  Step<H, 16>(c, d, a, b, x[15], 0x1fa27cf8);
  Step<H, 23>(b, c, d, a, x[2], 0xc4ac5665);

  Step<I, 6>(a, b, c, d, x[0], 0xf4292244);
  Step<I, 10>(d, a, b, c, x[7], 0x432aff97);
  Step<I, 15>(c, d, a, b, x[14], 0xab9423a7);
  Step<I, 21>(b, c, d, a, x[5], 0xfc93a039);
  Step<I, 6>(a, b, c, d, x[12], 0x655b59c3);
  Step<I, 10>(d, a, b, c, x[3], 0x8f0ccc92);
  Step<I, 15>(c, d, a, b, x[10], 0xffeff47d);
  Step<I, 21>(b, c, d, a, x[1], 0x85845dd1);
  Step<I, 6>(a, b, c, d, x[8], 0x6fa87e4f);
  Step<I, 10>(d, a, b, c, x[15], 0xfe2ce6e0);
  Step<I, 15>(c, d, a, b, x[6], 0xa3014314);
  Step<I, 21>(b, c, d, a, x[13], 0x4e0811a1);
  Step<I, 6>(a, b, c, d, x[4], 0xf7537e82);
  Step<I, 10>(d, a, b, c, x[11], 0xbd3af235);
  Step<I, 15>(c, d, a, b, x[2], 0x2ad7d2bb);
  Step<I, 21>(b, c, d, a, x[9], 0xeb86d391);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5Init(Md5Context& context) {
  context.state[0] = 0x67452301;
  context.state[1] = 0xEFCDAB89;
  context.state[2] = 0x98BADCFE;
  context.state[3] = 0x10325476;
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
    Transform(context.state, context.block);
    bytes += take;
    length -= take;
  }
  for (; length >= 64; bytes += 64, length -= 64) Transform(context.state, bytes);
  if (length != 0) std::memcpy(context.block, bytes, length);
}

void Md5Final(uint8_t out[kMd5DigestSize], Md5Context& context) {
  size_t used = context.countLow % 64;
  uint64_t bits = (static_cast<uint64_t>(context.countHigh) << 32 | context.countLow) << 3;
  context.block[used++] = 0x80;
  if (used > 56) {
    std::memset(context.block + used, 0, 64 - used);
    Transform(context.state, context.block);
    used = 0;
  }
  std::memset(context.block + used, 0, 56 - used);
  StoreLe64(context.block + 56, bits);
  Transform(context.state, context.block);
  for (int i = 0; i < 4; ++i) StoreLe32(out + 4 * i, context.state[i]);
  SecureWipe(&context, sizeof context);
}

void Md5Digest(const void* data, int32_t length, uint8_t out[kMd5DigestSize]) {
  size_t size = 0;
  if (data != nullptr) {
    size = length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
  }
  Md5Context context;
  Md5Init(context);
  Md5Update(context, data, size);
  Md5Final(out, context);
}
