// TwoFish against the paper's known answers (256-bit keys); the 128-bit answers show that every key
// is keyed as 256 bits. The comparison with libgcrypt is in twofish_gcrypt_test.cc.
#include "crypto/twofish.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/twofish_steps.h"
#include "testing/vector_file.h"

namespace {

// Checks the cipher through both its single-block calls and its CBC calls, mostly comparing hex
// text so that a failure prints readable bytes. The known-answer tests read a vector file into
// key, plain and cipher triples and key a fresh context for each. The other tests build their own
// input and pin what happens at the edges: long, empty and negative key lengths, data that is not
// whole blocks, and a missing chaining vector.
struct KnownAnswer {
  Bytes key, plain, cipher;
};

std::vector<KnownAnswer> ReadKnownAnswers(std::string_view file) {
  std::vector<KnownAnswer> answers;
  for (const VectorLine& line : ReadVectorFile(file)) {
    // A line without exactly three fields is reported with its place in the file and then left
    // out, so the indexing below stays in range and the remaining lines are still read.
    EXPECT_EQ(line.fields.size(), 3u) << file << ":" << line.lineNumber;
    if (line.fields.size() == 3)
      answers.push_back({line.fields[0], line.fields[1], line.fields[2]});
  }
  return answers;
}

TEST(TwoFish, PublishedAnswersFor256BitKeys) {
  std::vector<KnownAnswer> answers = ReadKnownAnswers("twofish_256.txt");
  // Without a fixed count, an empty or shortened file would let the loop pass with little or
  // nothing checked.
  ASSERT_EQ(answers.size(), 13u);
  for (const KnownAnswer& answer : answers) {
    SCOPED_TRACE(HexOf(answer.key));
    ASSERT_EQ(answer.key.size(), 32u);
    TwoFishContext context = Keyed(answer.key);

    Bytes block = answer.plain;
    TwoFishEncryptBlock(context, block.data());
    EXPECT_EQ(HexOf(block), HexOf(answer.cipher));
    TwoFishDecryptBlock(context, block.data());
    EXPECT_EQ(HexOf(block), HexOf(answer.plain));

    // One block under a zero vector is the block cipher itself.
    EXPECT_EQ(HexOf(EncryptCbc(context, answer.plain)), HexOf(answer.cipher));
    EXPECT_EQ(HexOf(DecryptCbc(context, answer.cipher)), HexOf(answer.plain));
  }
}

TEST(TwoFish, SixteenByteKeysAreKeyedAs256BitKeysOfThePaddedKey) {
  std::vector<KnownAnswer> answers = ReadKnownAnswers("twofish_128.txt");
  ASSERT_FALSE(answers.empty());
  for (const KnownAnswer& answer : answers) {
    SCOPED_TRACE(HexOf(answer.key));
    ASSERT_EQ(answer.key.size(), 16u);
    Bytes ours = EncryptCbc(Keyed(answer.key), answer.plain);
    // Both checks are needed: this one rules out the published 128-bit keying, the next one shows
    // which 32-byte key gives the same result.
    EXPECT_NE(HexOf(ours), HexOf(answer.cipher));
    EXPECT_EQ(HexOf(ours), HexOf(EncryptCbc(Keyed(ZeroPadded(answer.key)), answer.plain)));
  }
  // The all-zero 16-byte key gives the 256-bit zero-key answer.
  EXPECT_EQ(HexOf(EncryptCbc(Keyed(Bytes(16, 0)), Bytes(16, 0))),
            "57ff739d4dc92c1bd7fc01700cc8216f");
}

TEST(TwoFish, KeysLongerThan32BytesKeyWithTheirFirst32Bytes) {
  for (size_t length : {33u, 255u, 300u}) {
    SCOPED_TRACE(length);
    // Exactly `length` bytes on the heap, so that reading past them is caught under ASan.
    std::vector<uint8_t> key(length);
    // The bytes past the first 32 are not all zero (key[32] is 32 * 7 + 1 = 225), so mixing them
    // into the key would show in the comparison below.
    for (size_t i = 0; i < length; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    TwoFishContext context = Keyed(key);
    // The stored length is capped at 255, so 300 is kept as 255, while 33 stays 33 although only
    // 32 bytes count.
    EXPECT_EQ(context.keyLength, length > 255 ? 255 : static_cast<int32_t>(length));
    Bytes first32(key.begin(), key.begin() + 32);
    EXPECT_EQ(EncryptCbc(context, Bytes(48, 5)), EncryptCbc(Keyed(first32), Bytes(48, 5)));
  }
}

TEST(TwoFish, RefusesPartialBlocksAndAnEmptyKey) {
  TwoFishContext context = Keyed(Bytes{1, 2, 3});
  Bytes data(40, 9);
  // 15 and 17 lie on either side of one block, and 40 is two and a half. -16 is a multiple of 16,
  // so only its sign can get it refused.
  for (int32_t length : {1, 15, 17, 40, -16}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(TwoFishEncryptCbc(context, data.data(), length));
    EXPECT_FALSE(TwoFishDecryptCbc(context, data.data(), length));
    EXPECT_EQ(data, Bytes(40, 9));
  }
  EXPECT_TRUE(TwoFishEncryptCbc(context, data.data(), 0));
  EXPECT_TRUE(TwoFishDecryptCbc(context, data.data(), 0));
  EXPECT_EQ(data, Bytes(40, 9));

  TwoFishContext unkeyed = Keyed(Bytes{});
  EXPECT_EQ(unkeyed.keyLength, 0);
  EXPECT_FALSE(TwoFishEncryptCbc(unkeyed, data.data(), 16));
  EXPECT_EQ(data, Bytes(40, 9));
  // Deciphering does not look at the key length: the zero key deciphers.
  EXPECT_TRUE(TwoFishDecryptCbc(unkeyed, data.data(), 16));
  // Enciphering the result under 32 zero bytes must bring the nines back, which proves which key
  // deciphered them.
  EXPECT_EQ(HexOf(EncryptCbc(Keyed(Bytes(32, 0)), Bytes(data.begin(), data.begin() + 16))),
            HexOf(Bytes(16, 9)));
}

TEST(TwoFish, WithoutAVectorTheVectorIsTheKeysDigest) {
  TwoFishContext context;
  const uint8_t key[] = {'a', 'b', 'c', 'd'};
  // A length of 3 leaves out the 'd', which would change the digest if it were read.
  TwoFishInit(context, key, 3, nullptr);
  EXPECT_EQ(HexOf(context.chainingVector, 16), "900150983cd24fb0d6963f7d28e17f72");  // MD5("abc")
  TwoFishInit(context, nullptr, 0, nullptr);
  EXPECT_EQ(HexOf(context.chainingVector, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TwoFish, NegativeKeyLengthsClampToZero) {
  TwoFishContext context;
  TwoFishInit(context, nullptr, -5, kZeroVector.data());
  EXPECT_EQ(context.keyLength, 0);
}

}  // namespace
