// MD5 against RFC 1321's suite, and against OpenSSL on seeded random messages, one-shot and split
// at random points into incremental updates.
#include "crypto/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "crypto/md5_constants.h"
#include "testing/vector_file.h"

namespace {

// The size is passed as a non-negative count, so zero bytes inside a random message are digested
// like others instead of ending a text.
std::string OurDigest(const Bytes& message) {
  uint8_t digest[kMd5DigestSize];
  Md5Digest(message.data(), static_cast<int32_t>(message.size()), digest);
  return HexOf(digest, sizeof digest);
}

std::string OpenSslDigest(const Bytes& message) {
  // The buffer has room for the largest digest OpenSSL produces; `size` receives the length really
  // written.
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &size, EVP_md5(), nullptr), 1);
  return HexOf(digest, size);
}

// Keeps the low eight bits of one draw per byte. The tests seed the generator with constants, so a
// reported length or round fails again on the next run.
Bytes RandomBytes(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

TEST(Md5, PublishedSuite) {
  for (const VectorLine& vector : ReadVectorFile("md5_rfc1321.txt")) {
    SCOPED_TRACE("line " + std::to_string(vector.lineNumber));
    // Stops before the two fields, message and expected digest, are indexed.
    ASSERT_EQ(vector.fields.size(), 2u);
    EXPECT_EQ(OurDigest(vector.fields[0]), HexOf(vector.fields[1]));
  }
}

TEST(Md5, SineConstantsRederived) {
  for (int i = 0; i < 64; ++i) {
    // The table counts from 0 and the sine's argument from 1 radian: for i = 0, sin(1) =
    // 0.84147... times 2^32 gives 3614090360, or 0xD76AA478. A double's 53 bits hold the 32-bit
    // whole part exactly.
    double value = std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0);
    EXPECT_EQ(kMd5SineConstants[i], static_cast<uint32_t>(value)) << "constant " << i;
  }
}

TEST(Md5, NegativeLengthMeasuresTextAndNullIsEmpty) {
  uint8_t digest[kMd5DigestSize];
  Md5Digest("abc", -1, digest);
  EXPECT_EQ(HexOf(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
  // The null pointer overrides the length of 5; with -1 below it must also keep strlen from being
  // called.
  Md5Digest(nullptr, 5, digest);
  EXPECT_EQ(HexOf(digest, sizeof digest), "d41d8cd98f00b204e9800998ecf8427e");
  Md5Digest(nullptr, -1, digest);
  EXPECT_EQ(HexOf(digest, sizeof digest), "d41d8cd98f00b204e9800998ecf8427e");
}

// Every length through four blocks covers each padding case (55, 56, 63, 64 bytes ...) of the
// one-shot digest.
TEST(Md5, MatchesOpenSslOnEveryShortLength) {
  std::mt19937 random(1321);
  // With 55 bytes left over, the 0x80 byte and the 8-byte count just fill one block (55 + 1 + 8 =
  // 64); with 56 a second block is needed.
  for (size_t size = 0; size <= 260; ++size) {
    Bytes message = RandomBytes(random, size);
    ASSERT_EQ(OurDigest(message), OpenSslDigest(message)) << "length " << size;
  }
}

// Fixed piece sizes put the buffered bytes at every offset when a block completes and when the
// padding starts, one block or two after the buffered tail.
TEST(Md5, IncrementalInFixedPiecesMatchesOpenSslOnEveryShortLength) {
  std::mt19937 random(1992);
  // Pieces of 64 bypass the buffer. Pieces of 65 leave 1 byte in it, then the next call takes 63
  // to complete the block and leaves 2.
  for (size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u}) {
    for (size_t size = 0; size <= 200; ++size) {
      Bytes message = RandomBytes(random, size);
      Md5Context context;
      Md5Init(context);
      for (size_t at = 0; at < size; at += piece) {
        Md5Update(context, message.data() + at, std::min(piece, size - at));
      }
      uint8_t digest[kMd5DigestSize];
      Md5Final(digest, context);
      ASSERT_EQ(HexOf(digest, sizeof digest), OpenSslDigest(message))
          << "length " << size << " in pieces of " << piece;
    }
  }
}

TEST(Md5, IncrementalAtRandomSplitsMatchesOpenSsl) {
  std::mt19937 random(64);
  for (int round = 0; round < 300; ++round) {
    Bytes message = RandomBytes(random, random() % 5000);
    Md5Context context;
    Md5Init(context);
    size_t at = 0;
    while (at < message.size()) {
      // A piece can be 0 bytes, which must change nothing, or up to 199, enough to complete a
      // buffered block and go on with whole ones in the same call.
      size_t piece = std::min<size_t>(random() % 200, message.size() - at);
      Md5Update(context, message.data() + at, piece);
      at += piece;
    }
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    ASSERT_EQ(HexOf(digest, sizeof digest), OpenSslDigest(message)) << "round " << round;
  }
}

TEST(Md5, FinalWipesTheContext) {
  Md5Context context;
  Md5Init(context);
  // Six bytes do not complete a block, so they are still in the context's buffer when Md5Final
  // runs.
  Md5Update(context, "secret", 6);
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, context);
  Md5Context zero{};
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

}  // namespace
