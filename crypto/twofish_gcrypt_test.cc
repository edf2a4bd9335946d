// TwoFish in CBC mode against libgcrypt on seeded random keys, vectors and lengths.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/twofish.h"
#include "testing/gcrypt_twofish_peer.h"
#include "testing/twofish_steps.h"

namespace {

TEST(TwoFish, CbcMatchesLibgcryptOnRandomKeysVectorsAndLengths) {
  std::mt19937 random(20261222);
  auto randomBytes = [&random](size_t n) {
    Bytes bytes(n);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  };
  for (int trial = 0; trial < 200; ++trial) {
    Bytes key = randomBytes(1 + random() % 32);
    Bytes iv = randomBytes(16);
    Bytes plain = randomBytes(16 * (random() % 70));
    SCOPED_TRACE("key " + HexOf(key) + " length " + std::to_string(plain.size()));
    TwoFishContext context = Keyed(key, iv);
    Bytes cipher = EncryptCbc(context, plain);
    EXPECT_EQ(cipher, GcryptTwoFishCbc(true, ZeroPadded(key), iv, plain));
    EXPECT_EQ(DecryptCbc(context, cipher), plain);
    EXPECT_EQ(Bytes(context.chainingVector, context.chainingVector + 16), iv);
  }
}

}  // namespace
