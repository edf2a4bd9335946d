// The TwoFish text format against libgcrypt both ways: texts enciphered here decipher there from
// their hexadecimal (vector, then ciphertext), and texts libgcrypt made decipher here. The vector
// comes from the simulated device's seeded random source.
#include "crypto/crypt_two_fish_znt.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "platform/device/control.h"
#include "platform/host/host_facts.h"
#include "testing/gcrypt_twofish_peer.h"
#include "testing/test_support.h"

namespace {

// One generator with a fixed seed feeds both the test's own texts and the device's random source,
// so a failing run repeats exactly. Each test gets a new fixture and starts from the same seed,
// but an extra draw anywhere in a test changes every value after it.
class TwoFishText : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The lambda holds `this`, so the source may be drawn from only while the fixture lives.
    sim::SetRandomSource([this] { return static_cast<uint32_t>(random_()); });
  }

  // `lowest` stays at 1 because the texts reach DString through c_str(): a zero byte would cut
  // them short and upset the expected lengths.
  std::string RandomText(size_t length, int lowest = 1) {
    std::uniform_int_distribution<int> byte(lowest, 255);
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(byte(random_)));
    return text;
  }

  std::mt19937 random_{20261222};
};

// The 32 key bytes any TwoFish-256 implementation is given: the key text cut or zero-padded.
Bytes PeerKey(const std::string& keyText) {
  Bytes key(keyText.begin(), keyText.end());
  // One resize covers both cases: a 5-byte key gains 27 zeros, a 33-byte key loses its last byte.
  key.resize(32, 0);
  return key;
}

// The text, its NUL and zero bytes up to a multiple of 16.
Bytes Padded(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  // The + 1 leaves room for the NUL even after whole blocks: 15 bytes become 16, but 16 become 32,
  // and the empty text still takes 16.
  bytes.resize((text.size() / 16 + 1) * 16, 0);
  return bytes;
}

std::string Upper(std::string hex) {
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// Handed out by pointer because TCryptBase deletes copying, which rules out moving as well.
std::unique_ptr<TCryptTwoFishZNT> Keyed(const std::string& keyText) {
  auto cipher = std::make_unique<TCryptTwoFishZNT>();
  cipher->SetKey(DString(keyText.c_str()));
  return cipher;
}

TEST_F(TwoFishText, EncipheredTextsDecipherWithLibgcrypt) {
  // 31, 32 and 33 sit around the point where padding turns into cutting.
  for (size_t keyLength : {1u, 5u, 16u, 31u, 32u, 33u, 255u}) {
    std::string keyText = RandomText(keyLength);
    TCryptTwoFishZNT cipher;
    cipher.SetKey(DString(keyText.c_str()));
    // The step grows with the length: 0, 1, 2, 3, 4, 6, 8, 11 and so on up to 74. Among them 47
    // fills three blocks exactly with its NUL.
    for (size_t length = 0; length < 80; length += 1 + length / 4) {
      SCOPED_TRACE("key length " + std::to_string(keyLength) + ", text length " +
                   std::to_string(length));
      std::string text = RandomText(length);
      DString output;
      cipher.Encrypt(DString(text.c_str()), output);
      std::string hex = output.Text();
      // An assertion, since the split at byte 16 below relies on this size.
      ASSERT_EQ(hex.size(), 2 * (16 + Padded(text).size()));
      EXPECT_EQ(hex, Upper(hex));
      Bytes sealed = ce::ParseHexBytes(hex).value();
      Bytes vector(sealed.begin(), sealed.begin() + 16);
      Bytes cipherText(sealed.begin() + 16, sealed.end());
      // Comparing with the padded form checks the NUL and the zero bytes too, which a comparison
      // of texts would miss.
      EXPECT_EQ(GcryptTwoFishCbc(false, PeerKey(keyText), vector, cipherText), Padded(text));
    }
  }
}

TEST_F(TwoFishText, TextsLibgcryptMadeDecipherHere) {
  for (int trial = 0; trial < 40; ++trial) {
    // Key lengths run from 1 to 40, so some are cut at 32 and none is empty.
    std::string keyText = RandomText(1 + random_() % 40);
    std::string text = RandomText(random_() % 70);
    Bytes vector(16);
    for (uint8_t& byte : vector) byte = static_cast<uint8_t>(random_());
    Bytes cipherText = GcryptTwoFishCbc(true, PeerKey(keyText), vector, Padded(text));
    std::string hex = HexOf(vector) + HexOf(cipherText);  // lower case reads as well
    DString output("before");
    EXPECT_TRUE(Keyed(keyText)->Decrypt(DString(hex.c_str()), output));
    EXPECT_EQ(output.Text(), text);
  }
}

TEST_F(TwoFishText, LengthsOfTheEncipheredText) {
  auto cipher = Keyed("key");
  // With its NUL, a 15-byte text fills one block: 2 * (16 + 16) = 64 digits. One byte more needs a
  // second block: 2 * (16 + 32) = 96.
  for (auto [text, digits] :
       {std::pair{"", 64u}, {"hello", 64u}, {"fifteen bytes..", 64u}, {"sixteen bytes...", 96u}}) {
    DString output;
    cipher->Encrypt(DString(text), output);
    EXPECT_EQ(std::string(output.Text()).size(), digits) << text;
    DString back;
    EXPECT_TRUE(cipher->Decrypt(output, back));
    EXPECT_STREQ(back.Text(), text);
  }
}

TEST_F(TwoFishText, EveryCallDrawsItsVectorFromTheRandomSource) {
  // Words are stored little-endian, so 0x03020100 gives the bytes 00 01 02 03 and each step of
  // 0x04040404 continues the count. A vector takes four draws, hence the second one starts at 10.
  uint32_t next = 0x03020100;
  sim::SetRandomSource([&next] {
    uint32_t value = next;
    next += 0x04040404;
    return value;
  });
  auto cipher = Keyed("key");
  DString first;
  cipher->Encrypt(DString("same"), first);
  EXPECT_EQ(std::string(first.Text()).substr(0, 32), "000102030405060708090A0B0C0D0E0F");
  DString second;
  cipher->Encrypt(DString("same"), second);
  EXPECT_EQ(std::string(second.Text()).substr(0, 32), "101112131415161718191A1B1C1D1E1F");
  EXPECT_STRNE(first.Text(), second.Text());
}

TEST_F(TwoFishText, AnEmptyKeyLeavesTheOutputEmpty) {
  TCryptTwoFishZNT cipher;
  // The earlier content shows that the output is really emptied, not merely left alone.
  DString output("before");
  cipher.Encrypt(DString("secret"), output);
  EXPECT_STREQ(output.Text(), "");
}

TEST_F(TwoFishText, DecipheringRefusesWhatIsNotAText) {
  auto cipher = Keyed("key");
  DString good;
  cipher->Encrypt(DString("hello"), good);
  const std::string hex = good.Text();
  struct Case {
    std::string text;
    bool result;
  };
  // "hello" gives 64 digits, or 32 bytes. After the 16 vector bytes are taken off, the even-length
  // refusals leave -15, 0, 8 and 17 bytes, none a positive multiple of 16.
  const Case cases[] = {
      {"", true},                  // the empty text: nothing to do
      {hex.substr(1), false},      // odd digit count
      {hex.substr(0, 2), false},   // part of a vector
      {hex.substr(0, 32), false},  // a vector without ciphertext
      {hex.substr(0, 48), false},  // half a block behind the vector
      {hex + "00", false},         // one byte over whole blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString output("before");
    EXPECT_EQ(cipher->Decrypt(DString(c.text.c_str()), output), c.result);
    EXPECT_STREQ(output.Text(), "before");
  }
}

TEST_F(TwoFishText, AnotherKeyGivesAnotherTextWithoutAWord) {
  DString sealed;
  Keyed("key")->Encrypt(DString("hello"), sealed);
  DString output;
  // The result reports only that the blocks were whole, so callers can't use it to detect a wrong
  // key.
  EXPECT_TRUE(Keyed("other key")->Decrypt(sealed, output));
  EXPECT_STRNE(output.Text(), "hello");
}

TEST_F(TwoFishText, TheInputMayBeTheOutput) {
  auto cipher = Keyed("key");
  DString both("in place");
  // Works because both directions copy the input into a working string before they write the
  // output.
  cipher->Encrypt(both, both);
  EXPECT_EQ(std::string(both.Text()).size(), 64u);
  EXPECT_TRUE(cipher->Decrypt(both, both));
  EXPECT_STREQ(both.Text(), "in place");
}

}  // namespace
