// Identity codes made by EncipherIdentity and read back by the decoder: the layout for each text
// length, the session key's byte order, what people type, and codes that must come out invalid
// (another key, a changed character, a truncated code, a code whose last enciphered byte is 0).
#include "fleet/machine_id_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "crypto/rc5.h"
#include "hal/base32_codec.h"
#include "hal/machine_id.h"
#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

class MachineIdDecoderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Result<void> loaded = LoadMachineKey(key_);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
  }

  std::string Encipher(const char* text) {
    DString code;
    EXPECT_TRUE(EncipherIdentity(DString(text), key_, code)) << text;
    return code.Text();
  }

  MachineKey key_;
};

TEST_F(MachineIdDecoderTest, RoundTripsForEveryTextLength) {
  std::mt19937 random(8);
  sim::SetRandomSource([&random] { return static_cast<uint32_t>(random()); });
  const std::string digits = "0123456789ABCDEF";
  for (size_t length = 1; length <= 40; ++length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += digits[random() % 16];
    std::string code = Encipher(text.c_str());
    size_t bytes = 16 + (length + 7) / 8 * 8;
    EXPECT_EQ(code.size(), (2 * bytes + 9) / 10 * 8) << text;
    MachineIdDecoding decoded = DecodeMachineId(code, key_);
    ASSERT_TRUE(decoded.valid) << text << ": " << decoded.error;
    EXPECT_EQ(decoded.identifier, text);
  }
}

TEST_F(MachineIdDecoderTest, RefusesTextsThatFitNoCode) {
  DString code("untouched");
  EXPECT_FALSE(EncipherIdentity(DString(""), key_, code));
  EXPECT_FALSE(EncipherIdentity(DString(std::string(233, 'A').c_str()), key_, code));
  EXPECT_STREQ(code.Text(), "untouched");
  EXPECT_TRUE(EncipherIdentity(DString(std::string(232, 'A').c_str()), key_, code));
}

// The session key is the sixteen draws modulo 256 in reverse order: deciphering the code's first
// 16 bytes under the library key must give exactly those bytes.
TEST_F(MachineIdDecoderTest, SessionKeyIsTheDrawsReversed) {
  uint32_t next = 0x1000;
  sim::SetRandomSource([&next] { return next++; });  // draws 0x1000 .. 0x100F
  uint8_t drawn[kSessionKeySize];
  ASSERT_EQ(RandomKeyBytes(drawn), kSessionKeySize);
  for (int i = 0; i < kSessionKeySize; ++i) EXPECT_EQ(drawn[i], 15 - i);

  next = 0x1000;
  std::string code = Encipher("0123456789AB");
  Result<std::vector<uint8_t>> read = ReadIdentityCodeBytes(code);
  ASSERT_TRUE(read.ok()) << read.error();
  std::vector<uint8_t>& bytes = *read;
  Rc5Context keyContext;
  Rc5Init(keyContext, key_.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  ASSERT_TRUE(Rc5DecryptCbc(keyContext, bytes.data(), kSessionKeySize));
  for (int i = 0; i < kSessionKeySize; ++i) EXPECT_EQ(bytes[static_cast<size_t>(i)], 15 - i);
}

TEST_F(MachineIdDecoderTest, AcceptsWhatPeopleType) {
  std::string code = Encipher("0123456789AB");
  std::string typed;
  for (size_t i = 0; i < code.size(); ++i) {
    if (i != 0 && i % 4 == 0) typed += i % 8 == 0 ? " - " : "-";
    char c = static_cast<char>(std::tolower(code[i]));
    if (c == 'w') c = '0';
    if (c == 'x') c = '1';
    if (c == 'y') c = 'l';
    if (c == 'z') c = 'O';
    typed += c;
  }
  MachineIdDecoding decoded = DecodeMachineId(typed, key_);
  ASSERT_TRUE(decoded.valid) << typed << ": " << decoded.error;
  EXPECT_EQ(decoded.identifier, "0123456789AB");
}

TEST_F(MachineIdDecoderTest, InvalidCodes) {
  std::string code = Encipher("0123456789AB");
  std::string changed = code;
  changed[30] = changed[30] == 'A' ? 'B' : 'A';
  std::string nonZeroPadding = code;
  nonZeroPadding.back() = 'X';
  struct Case {
    const char* name;
    std::string code;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a character changed", changed},
      {"the last group missing", code.substr(0, 52)},
      {"the last two groups missing", code.substr(0, 48)},
      {"a group added", code + "WWWW"},
      {"non-zero padding", nonZeroPadding},
      {"an asterisk", "*" + code.substr(1)},
      {"a NUL", std::string(code).replace(3, 1, 1, '\0')},
      {"too short for a code", code.substr(0, 24)},
  };
  for (const Case& c : cases) {
    MachineIdDecoding decoded = DecodeMachineId(c.code, key_);
    EXPECT_FALSE(decoded.valid) << c.name << ": " << decoded.identifier;
    EXPECT_FALSE(decoded.error.empty()) << c.name;
  }

  TempFile otherKey("another-key-of-26-letters!\n");
  setenv(kMachineKeyFileVariable, otherKey.path().c_str(), 1);
  MachineKey other;
  Result<void> loaded = LoadMachineKey(other);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  unsetenv(kMachineKeyFileVariable);
  EXPECT_FALSE(DecodeMachineId(code, other).valid);
}

// The bytes of a code by way of the codec's hexadecimal text, as the reader first worked: the
// oracle of the reader that decodes pairs of groups straight into bytes.
bool ReadThroughHexText(std::string_view code, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  const std::string characters = WithoutCodeSeparators(code);
  for (char c : characters) {
    if (Base32Value(c) < 0) {
      error = "a character outside the code alphabet";
      return false;
    }
  }
  const size_t maxLength = (2 * (kSessionKeySize + kIdentityTextLimit - 8) + 9) / 10 * 8;
  if (characters.size() > maxLength) {
    error = "the length of no identity code";
    return false;
  }
  const auto length = static_cast<int32_t>(characters.size());
  const int32_t groups = length / 4;
  if (length % 4 != 0 || groups % 2 != 0) {
    error = "not a whole number of code groups";
    return false;
  }
  const int32_t decoded = groups * 5 / 2;
  const int32_t size = decoded / 8 * 8;
  if (size < kSessionKeySize + 8 || size > kSessionKeySize + kIdentityTextLimit - 8 ||
      decoded - size >= 5) {
    error = "the length of no identity code";
    return false;
  }
  DString out;
  const int32_t count = CodeToBytes(characters.c_str(), out);
  if (count > size) {
    error = "the padding of the code is not zero";
    return false;
  }
  bytes.assign(static_cast<size_t>(size), 0);
  std::copy(out.Text(), out.Text() + count, bytes.begin());
  return true;
}

TEST(ReadIdentityCodeBytes, AgreesWithTheReadingThroughHexText) {
  std::mt19937 random(1289);
  const std::string alphabet = "WX23456789ABCDEFGHIJKYMNZPQRSTUV";
  // Mostly code characters, with separators, other spellings and now and then a stray byte.
  const std::string extras = "  --01loOwxyz*\x80";
  std::map<std::string, int> outcomes;
  for (int round = 0; round < 20000; ++round) {
    // Lengths around every code length, and some far too long.
    size_t length = round % 50 == 0 ? 400 + random() % 200 : random() % 420;
    bool clean = random() % 2 == 0;
    // A zero tail makes the padding right more often.
    size_t zeros = random() % 2 == 0 ? random() % 6 : 0;
    std::string code;
    for (size_t i = 0; i < length; ++i) {
      if (i + zeros >= length) {
        code += 'W';
      } else if (!clean && random() % 40 == 0) {
        code += extras[random() % extras.size()];
      } else {
        code += alphabet[random() % alphabet.size()];
      }
    }
    std::vector<uint8_t> expected;
    std::string expectedError;
    bool expectedOk = ReadThroughHexText(code, expected, expectedError);
    Result<std::vector<uint8_t>> read = ReadIdentityCodeBytes(code);
    ASSERT_EQ(read.ok(), expectedOk) << code;
    EXPECT_EQ(read.ok() ? *read : std::vector<uint8_t>(), expected) << code;
    EXPECT_EQ(read.error(), expectedError) << code;
    ++outcomes[expectedOk ? "read" : expectedError];
  }
  // Every outcome came up often enough to count.
  EXPECT_EQ(outcomes.size(), 5u);
  for (const auto& [outcome, count] : outcomes) EXPECT_GT(count, 50) << outcome;
}

// About one code in 256 ends in an enciphered zero byte, which CodeToBytes alone would drop.
TEST_F(MachineIdDecoderTest, CodeEndingInAZeroByteDecodes) {
  std::mt19937 random(0);
  sim::SetRandomSource([&random] { return static_cast<uint32_t>(random()); });
  for (int attempt = 0; attempt < 20000; ++attempt) {
    std::string code = Encipher("0123456789AB");
    DString out;
    if (CodeToBytes(code.c_str(), out) == 32) continue;
    MachineIdDecoding decoded = DecodeMachineId(code, key_);
    ASSERT_TRUE(decoded.valid) << code << ": " << decoded.error;
    EXPECT_EQ(decoded.identifier, "0123456789AB");
    return;
  }
  FAIL() << "no code ending in a zero byte within 20000 attempts";
}

}  // namespace
