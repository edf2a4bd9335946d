// TwoFish in CBC mode against libgcrypt on seeded random keys, vectors and lengths, on every key
// length, and on a message enciphered in pieces that each chain from the last piece's last block.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Each piece starts from the vector it is given, so a message split into pieces, each chained from
// the previous piece's last ciphertext block, enciphers as the whole message does.
TEST(TwoFish, CbcInPiecesOfEveryKeyLengthMatchesLibgcrypt) {
  std::mt19937 random(1998);
  Bytes plain(16 * 40);
  for (uint8_t& byte : plain) byte = static_cast<uint8_t>(random());
  const Bytes iv(plain.begin(), plain.begin() + 16);
  const std::vector<size_t> pieceBlocks[] = {{40}, {1, 39}, {2, 2, 36}, {3, 1, 7, 29}, {39, 1}};
  for (size_t keyLength = 1; keyLength <= 40; ++keyLength) {
    Bytes key(keyLength);
    for (uint8_t& byte : key) byte = static_cast<uint8_t>(random());
    const Bytes expected = GcryptTwoFishCbc(true, ZeroPadded(key), iv, plain);
    for (const std::vector<size_t>& pieces : pieceBlocks) {
      SCOPED_TRACE("key length " + std::to_string(keyLength) + ", first piece " +
                   std::to_string(pieces[0]) + " blocks");
      Bytes cipher;
      Bytes vector = iv;
      for (size_t blocks : pieces) {
        auto from = plain.begin() + static_cast<std::ptrdiff_t>(cipher.size());
        Bytes piece = EncryptCbc(Keyed(key, vector),
                                 Bytes(from, from + static_cast<std::ptrdiff_t>(16 * blocks)));
        cipher.insert(cipher.end(), piece.begin(), piece.end());
        vector.assign(cipher.end() - 16, cipher.end());
      }
      ASSERT_EQ(cipher, expected);
    }
    ASSERT_EQ(DecryptCbc(Keyed(key, iv), expected), plain) << "key length " << keyLength;
  }
}

}  // namespace
