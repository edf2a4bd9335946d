// RC5 and RC6 in CBC mode, one suite for both: the published vectors (one block under a zero
// chaining vector), Crypto++ on seeded random keys, chaining vectors and data, the key-word rule
// where it parts from the published schedule, and the failure and clamping rules.
#include <crypto++/modes.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <gtest/gtest.h>

#include <random>

#include "crypto/md5.h"
#include "crypto/rc5.h"
#include "crypto/rc6.h"
#include "testing/vector_file.h"

namespace {

// Gives RC5 the shape the typed suite expects: context and peer types, constants and static
// functions under common names. Rc6 below has the same members, so each test body is written once
// and takes the cipher as a parameter.
struct Rc5 {
  using Context = Rc5Context;
  using Peer = CryptoPP::RC5;
  static constexpr int32_t kBlock = kRc5BlockSize;
  static constexpr int32_t kRounds = 12;
  static constexpr const char* kVectors = "rc5_32_12_16.txt";
  static bool PeerAccepts(size_t keyLength) { return keyLength <= 255; }
  static void Init(Context& c, const void* key, int32_t length, const void* iv, int32_t rounds) {
    Rc5Init(c, key, length, iv, rounds);
  }
  static bool Encrypt(const Context& c, void* data, int32_t length) {
    return Rc5EncryptCbc(c, data, length);
  }
  static bool Decrypt(const Context& c, void* data, int32_t length) {
    return Rc5DecryptCbc(c, data, length);
  }
};

struct Rc6 {
  using Context = Rc6Context;
  using Peer = CryptoPP::RC6;
  static constexpr int32_t kBlock = kRc6BlockSize;
  static constexpr int32_t kRounds = 20;
  static constexpr const char* kVectors = "rc6_32_20.txt";
  // The peer takes fewer key lengths for RC6 than for RC5. Tests must ask before they hand it a
  // key, because Crypto++ throws on a length it does not accept.
  static bool PeerAccepts(size_t keyLength) {
    return keyLength == 16 || keyLength == 24 || keyLength == 32;
  }
  static void Init(Context& c, const void* key, int32_t length, const void* iv, int32_t rounds) {
    Rc6Init(c, key, length, iv, rounds);
  }
  static bool Encrypt(const Context& c, void* data, int32_t length) {
    return Rc6EncryptCbc(c, data, length);
  }
  static bool Decrypt(const Context& c, void* data, int32_t length) {
    return Rc6DecryptCbc(c, data, length);
  }
};

Bytes RandomBytes(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

template <class Cipher>
Bytes PeerEncrypt(const Bytes& key, const Bytes& iv, int rounds, const Bytes& plain) {
  typename CryptoPP::CBC_Mode<typename Cipher::Peer>::Encryption peer;
  // The round count and the chaining vector travel as named parameters; without the first the peer
  // would use its own default number of rounds.
  peer.SetKey(key.data(), key.size(),
              CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), rounds)(
                  CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv.data(), iv.size())));
  Bytes out(plain.size());
  // This mode object adds no padding, so `plain` must be whole blocks, the same condition our
  // functions set.
  peer.ProcessData(out.data(), plain.data(), plain.size());
  return out;
}

// `data` is taken by value because enciphering works in place: the caller's plain text stays as it
// was and the copy is returned. A null `iv` asks for the chaining vector derived from the key.
template <class Cipher>
Bytes OurEncrypt(const Bytes& key, const Bytes* iv, int rounds, Bytes data) {
  typename Cipher::Context context;
  Cipher::Init(context, key.data(), static_cast<int32_t>(key.size()),
               iv == nullptr ? nullptr : iv->data(), rounds);
  EXPECT_TRUE(Cipher::Encrypt(context, data.data(), static_cast<int32_t>(data.size())));
  return data;
}

template <class Cipher>
class RcCipherTest : public ::testing::Test {};
using Ciphers = ::testing::Types<Rc5, Rc6>;
// Puts the cipher's name into the test names where GoogleTest would otherwise print an index.
class CipherNames {
 public:
  template <class T>
  static std::string GetName(int) {
    // Every type other than Rc5 is reported as Rc6, so a third cipher in the list needs a branch
    // here.
    return std::is_same_v<T, Rc5> ? "Rc5" : "Rc6";
  }
};
TYPED_TEST_SUITE(RcCipherTest, Ciphers, CipherNames);

TYPED_TEST(RcCipherTest, PublishedVectors) {
  using Cipher = TypeParam;
  // XOR with zeros changes nothing, so for a single block CBC gives the bare block function's
  // result, which is what the vectors state.
  const Bytes zeroIv(Cipher::kBlock, 0);
  for (const VectorLine& vector : ReadVectorFile(Cipher::kVectors)) {
    SCOPED_TRACE("line " + std::to_string(vector.lineNumber));
    // The fields are key, plain text and enciphered text.
    ASSERT_EQ(vector.fields.size(), 3u);
    const Bytes& key = vector.fields[0];
    EXPECT_EQ(HexOf(OurEncrypt<Cipher>(key, &zeroIv, Cipher::kRounds, vector.fields[1])),
              HexOf(vector.fields[2]));
    typename Cipher::Context context;
    Cipher::Init(context, key.data(), static_cast<int32_t>(key.size()), zeroIv.data(),
                 Cipher::kRounds);
    // Deciphering starts from the published bytes rather than our own output, so an error mirrored
    // in both directions cannot cancel out.
    Bytes data = vector.fields[2];
    ASSERT_TRUE(Cipher::Decrypt(context, data.data(), static_cast<int32_t>(data.size())));
    EXPECT_EQ(HexOf(data), HexOf(vector.fields[1]));
  }
}

// Keys of 13 bytes or more, which the peer spreads over as many words as ours: whole CBC runs
// agree, and the key-derived chaining vector is the first bytes of the key's MD5 digest.
TYPED_TEST(RcCipherTest, MatchesCryptoppWhereTheScheduleAgrees) {
  using Cipher = TypeParam;
  std::mt19937 random(Cipher::kBlock);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 13 to 42. For RC6 only 16, 24 and 32 of them pass the next check, so most
    // of its rounds are skipped.
    size_t keyLength = 13 + random() % 30;
    if (!Cipher::PeerAccepts(keyLength)) continue;
    Bytes key = RandomBytes(random, keyLength);
    Bytes iv = RandomBytes(random, static_cast<size_t>(Cipher::kBlock));
    // One round in four uses the cipher's usual count, the others between 1 and 30, since the
    // number of rounds decides how long the expanded key is.
    int rounds = round % 4 == 0 ? Cipher::kRounds : static_cast<int>(1 + random() % 30);
    // From 0 to 39 blocks, so the empty message is among the cases.
    Bytes plain = RandomBytes(random, static_cast<size_t>(Cipher::kBlock) * (random() % 40));
    SCOPED_TRACE("key " + HexOf(key) + " rounds " + std::to_string(rounds));
    EXPECT_EQ(OurEncrypt<Cipher>(key, &iv, rounds, plain),
              PeerEncrypt<Cipher>(key, iv, rounds, plain));

    uint8_t digest[kMd5DigestSize];
    Md5Digest(key.data(), static_cast<int32_t>(key.size()), digest);
    // RC5 takes the first 8 of the 16 digest bytes; RC6 takes them all.
    Bytes derivedIv(digest, digest + Cipher::kBlock);
    EXPECT_EQ(OurEncrypt<Cipher>(key, nullptr, rounds, plain),
              PeerEncrypt<Cipher>(key, derivedIv, rounds, plain));
  }
}

// Keys shorter than 13 bytes fill four key words: their schedule is that of the key padded with
// zeros to 16 bytes, not the published schedule of the short key.
TYPED_TEST(RcCipherTest, ShortKeysScheduleAsIfPaddedToSixteenBytes) {
  using Cipher = TypeParam;
  std::mt19937 random(16);
  for (size_t keyLength = 1; keyLength <= 16; ++keyLength) {
    SCOPED_TRACE("key length " + std::to_string(keyLength));
    Bytes key = RandomBytes(random, keyLength);
    Bytes padded = key;
    // Appends zero bytes up to 16; a 16-byte key is left as it is.
    padded.resize(16, 0);
    Bytes iv = RandomBytes(random, static_cast<size_t>(Cipher::kBlock));
    Bytes plain = RandomBytes(random, static_cast<size_t>(Cipher::kBlock) * 4);
    Bytes ours = OurEncrypt<Cipher>(key, &iv, Cipher::kRounds, plain);
    EXPECT_EQ(ours, PeerEncrypt<Cipher>(padded, iv, Cipher::kRounds, plain));
    // A 12-byte key makes three words in the published schedule and four in ours, so the results
    // must differ. From 13 bytes on both have four. The RC6 peer accepts no key this short, so
    // this check runs for RC5 only.
    if (keyLength < 13 && Cipher::PeerAccepts(keyLength)) {
      EXPECT_NE(ours, PeerEncrypt<Cipher>(key, iv, Cipher::kRounds, plain));
    }
  }
}

TYPED_TEST(RcCipherTest, DecryptInvertsEncryptOverSeededInputs) {
  using Cipher = TypeParam;
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    Bytes key = RandomBytes(random, random() % 256);
    // Enciphering refuses an empty key, so a drawn length of 0 becomes a key of one zero byte.
    if (key.empty()) key.push_back(0);
    // Zero rounds is a valid draw, and the two directions must still be inverses when only the key
    // additions outside the rounds remain.
    int rounds = static_cast<int>(random() % 40);
    Bytes plain = RandomBytes(random, static_cast<size_t>(Cipher::kBlock) * (random() % 20));
    typename Cipher::Context context;
    Cipher::Init(context, key.data(), static_cast<int32_t>(key.size()), nullptr, rounds);
    Bytes data = plain;
    ASSERT_TRUE(Cipher::Encrypt(context, data.data(), static_cast<int32_t>(data.size())));
    // The same context serves both directions: Encrypt takes it as const, so Decrypt finds the
    // chaining vector that enciphering began with.
    ASSERT_TRUE(Cipher::Decrypt(context, data.data(), static_cast<int32_t>(data.size())));
    ASSERT_EQ(data, plain) << "key length " << key.size() << " rounds " << rounds;
  }
}

TYPED_TEST(RcCipherTest, LengthAndContextRules) {
  using Cipher = TypeParam;
  const int32_t n = Cipher::kBlock;
  typename Cipher::Context keyed;
  Cipher::Init(keyed, "key", 3, nullptr, Cipher::kRounds);
  typename Cipher::Context emptyKey;
  Cipher::Init(emptyKey, "", 0, nullptr, Cipher::kRounds);
  // Stays as constructed, with no call to Init, and both directions must refuse it.
  typename Cipher::Context neverSetUp;
  struct Case {
    const char* name;
    // A reference, so the table uses the contexts above without copying them; they have to outlive
    // it.
    const typename Cipher::Context& context;
    int32_t length;
    bool encrypts;
    bool decrypts;
  };
  // The empty key is the one row where the directions differ: enciphering is refused and
  // deciphering runs.
  const Case cases[] = {
      {"one block", keyed, n, true, true},
      {"nothing", keyed, 0, true, true},
      {"half a block", keyed, n / 2, false, false},
      {"a block and a half", keyed, n + n / 2, false, false},
      {"negative", keyed, -n, false, false},
      {"empty key", emptyKey, n, false, true},
      {"context never set up", neverSetUp, n, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two blocks leave room for the longest length in the table, one and a half, should a call
    // wrongly go ahead.
    Bytes data(static_cast<size_t>(2 * n), 0x5A);
    const Bytes original = data;
    EXPECT_EQ(Cipher::Encrypt(c.context, data.data(), c.length), c.encrypts);
    if (!c.encrypts) {
      EXPECT_EQ(data, original);
    }
    // Enciphering may have changed the buffer, so deciphering gets a fresh copy to be compared
    // with.
    data = original;
    EXPECT_EQ(Cipher::Decrypt(c.context, data.data(), c.length), c.decrypts);
    if (!c.decrypts) {
      EXPECT_EQ(data, original);
    }
  }
  // Null data is refused only when there are bytes to process; a length of 0 succeeds without a
  // buffer.
  EXPECT_FALSE(Cipher::Encrypt(keyed, nullptr, n));
  EXPECT_TRUE(Cipher::Encrypt(keyed, nullptr, 0));
}

// The context keeps its chaining vector: the same call twice gives the same output.
TYPED_TEST(RcCipherTest, EveryCallStartsFromTheChainingVector) {
  using Cipher = TypeParam;
  typename Cipher::Context context;
  Cipher::Init(context, "chaining", 8, nullptr, Cipher::kRounds);
  // Three equal blocks make the run depend on chaining between blocks as well as on the starting
  // vector.
  Bytes first(static_cast<size_t>(3 * Cipher::kBlock), 7);
  Bytes second = first;
  ASSERT_TRUE(Cipher::Encrypt(context, first.data(), static_cast<int32_t>(first.size())));
  ASSERT_TRUE(Cipher::Encrypt(context, second.data(), static_cast<int32_t>(second.size())));
  EXPECT_EQ(first, second);
}

// Out-of-range rounds and key lengths are clamped, and a null key is the empty key.
TYPED_TEST(RcCipherTest, ClampsRoundsAndKeys) {
  using Cipher = TypeParam;
  const Bytes iv(static_cast<size_t>(Cipher::kBlock), 1);
  const Bytes plain(static_cast<size_t>(2 * Cipher::kBlock), 9);
  const Bytes key(300, 0x33);
  const Bytes key255(key.begin(), key.begin() + 255);
  struct Case {
    int32_t rounds;
    int32_t sameAs;
  };
  // Each pair names a count outside 0 to 255 and the bound it must act as; the extreme values of
  // the type would show an overflow in arithmetic done before clamping.
  for (Case c : {Case{-7, 0}, Case{INT32_MIN, 0}, Case{256, 255}, Case{INT32_MAX, 255}}) {
    SCOPED_TRACE("rounds " + std::to_string(c.rounds));
    EXPECT_EQ(OurEncrypt<Cipher>(key255, &iv, c.rounds, plain),
              OurEncrypt<Cipher>(key255, &iv, c.sameAs, plain));
  }
  // The 300-byte key must act as its first 255 bytes, with the rest ignored.
  EXPECT_EQ(OurEncrypt<Cipher>(key, &iv, Cipher::kRounds, plain),
            OurEncrypt<Cipher>(key255, &iv, Cipher::kRounds, plain));

  typename Cipher::Context nullKey;
  // The length of 16 claims bytes that a null key does not have; it has to be dropped, which the
  // keyLength check below confirms.
  Cipher::Init(nullKey, nullptr, 16, nullptr, Cipher::kRounds);
  typename Cipher::Context emptyKey;
  Cipher::Init(emptyKey, "", 0, nullptr, Cipher::kRounds);
  EXPECT_EQ(nullKey.keyLength, 0);
  Bytes fromNull = plain;
  Bytes fromEmpty = plain;
  // The two contexts are compared by deciphering because enciphering is refused under an empty
  // key.
  ASSERT_TRUE(Cipher::Decrypt(nullKey, fromNull.data(), static_cast<int32_t>(plain.size())));
  ASSERT_TRUE(Cipher::Decrypt(emptyKey, fromEmpty.data(), static_cast<int32_t>(plain.size())));
  EXPECT_EQ(fromNull, fromEmpty);
}

}  // namespace
