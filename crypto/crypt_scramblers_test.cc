// The light scramblers: golden texts that freeze the constants, round trips of random texts, the
// input serving as the output, and TCryptZNT7's format and refusals.
#include "crypto/crypt_scramblers.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "crypto/scrambler_constants.h"

namespace {

std::string RandomText(std::mt19937& random, size_t length, int lowest, int highest) {
  std::uniform_int_distribution<int> byte(lowest, highest);
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(byte(random)));
  return text;
}

std::string Enciphered(TCryptBase& cipher, const std::string& text) {
  DString output;
  cipher.Encrypt(DString(text.c_str()), output);
  return output.Text();
}

// Hexadecimal of a text, so that golden values of any bytes read as plain ASCII.
std::string Hex(const std::string& text) {
  DString s(text.c_str());
  s.ToHex(s.Length());
  return s.Text();
}

struct Scrambler {
  const char* name;
  std::unique_ptr<TCryptBase> (*make)();
};

const Scrambler kScramblers[] = {
    {"crypt23", [] { return std::unique_ptr<TCryptBase>(new TCrypt23); }},
    {"NSM", [] { return std::unique_ptr<TCryptBase>(new TCryptNSM); }},
    {"ZNT7", [] { return std::unique_ptr<TCryptBase>(new TCryptZNT7); }},
};

// Texts scrambled once must unscramble in every later build: these outputs never change. They
// were checked against a separate computation of the three rules.
TEST(Scramblers, GoldenTextsFreezeTheConstants) {
  TCrypt23 crypt23;
  TCryptNSM nsm;
  TCryptZNT7 znt7;
  const std::string text = "Hello, World 42!";
  EXPECT_EQ(Hex(Enciphered(crypt23, text)), "A5C1C7C6C88477ADC4C6BFB67184816F");
  EXPECT_EQ(Hex(Enciphered(nsm, text)), "415F67686C2A19516A6E6962192E2D1D");
  EXPECT_EQ(Enciphered(znt7, text),
            "CBF0B45E1CA0E9551BD89B41426AA9F2E6F7A1B4923504757795C61A25C76B9D");
  EXPECT_EQ(kCrypt23Start, 0x5D);
  EXPECT_EQ(kNsmCycle, 6);
  EXPECT_EQ(kNsmOffset, 7);
  EXPECT_EQ(kZnt7Multiplier, 0x3Bu);
  EXPECT_EQ(kZnt7Mask, 0xA7);
}

TEST(Scramblers, RandomTextsComeBackUpToTheFirstByteThatShiftsToZero) {
  std::mt19937 random(7);
  for (const Scrambler& scrambler : kScramblers) {
    SCOPED_TRACE(scrambler.name);
    auto cipher = scrambler.make();
    for (size_t length = 0; length < 300; length += 1 + length / 8) {
      std::string text = RandomText(random, length, 0x01, 0xFF);
      SCOPED_TRACE(Hex(text));
      DString enciphered;
      cipher->Encrypt(DString(text.c_str()), enciphered);
      DString deciphered;
      bool ok = cipher->Decrypt(enciphered, deciphered);
      if (std::string(scrambler.name) == "ZNT7") {
        // The hexadecimal form carries every byte; only the empty text does not come back.
        EXPECT_EQ(ok, length > 0);
        if (length > 0) {
          EXPECT_EQ(deciphered.Text(), text);
        }
      } else {
        EXPECT_TRUE(ok);
        std::string prefix = text.substr(0, static_cast<size_t>(enciphered.Length()));
        EXPECT_EQ(deciphered.Text(), prefix);
      }
    }
  }
}

TEST(Scramblers, PrintableTextsComeBackWhole) {
  std::mt19937 random(11);
  for (const Scrambler& scrambler : kScramblers) {
    SCOPED_TRACE(scrambler.name);
    auto cipher = scrambler.make();
    // TCrypt23's shift of byte i is 0x5D - i, so ASCII bytes stay clear of 0 up to byte 125.
    for (size_t length = 1; length <= 125; length += 4) {
      std::string text = RandomText(random, length, 0x20, 0x7E);
      DString enciphered;
      cipher->Encrypt(DString(text.c_str()), enciphered);
      DString deciphered;
      EXPECT_TRUE(cipher->Decrypt(enciphered, deciphered));
      EXPECT_EQ(deciphered.Text(), text);
    }
  }
  // TCryptNSM lowers bytes by at most 7, so any length of printable text comes back.
  TCryptNSM nsm;
  std::string longText = RandomText(random, 5000, 0x20, 0xFF);
  DString both(longText.c_str());
  nsm.Encrypt(both, both);
  EXPECT_EQ(both.Length(), 5000);
  EXPECT_TRUE(nsm.Decrypt(both, both));
  EXPECT_EQ(both.Text(), longText);
}

TEST(Scramblers, TheInputMayBeTheOutput) {
  for (const Scrambler& scrambler : kScramblers) {
    SCOPED_TRACE(scrambler.name);
    auto cipher = scrambler.make();
    const std::string text = "in place, all the way";
    DString separate;
    cipher->Encrypt(DString(text.c_str()), separate);
    DString both(text.c_str());
    cipher->Encrypt(both, both);
    EXPECT_STREQ(both.Text(), separate.Text());
    EXPECT_TRUE(cipher->Decrypt(both, both));
    EXPECT_EQ(both.Text(), text);
  }
}

TEST(Scramblers, CodePageTagsOfTheOutputs) {
  DString input("abc");
  input.SetCodePage(1252);
  DString output;
  output.SetCodePage(1250);
  TCryptNSM().Encrypt(input, output);
  EXPECT_EQ(output.CodePage(), 1250);
  TCrypt23().Encrypt(input, output);
  EXPECT_EQ(output.CodePage(), 65001);
}

TEST(Znt7, FormatIsHexadecimalBytesThenTheDigest) {
  TCryptZNT7 cipher;
  std::string five = Enciphered(cipher, "hello");
  ASSERT_EQ(five.size(), 42u);
  EXPECT_EQ(five.substr(10), "5D41402ABC4B2A76B9719D911017C592");  // MD5 of "hello"
  EXPECT_EQ(Enciphered(cipher, ""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Znt7, SixBytesReverseTheFirstGroupOfFourOnly) {
  std::string enciphered = Enciphered(*std::make_unique<TCryptZNT7>(), "abcdef");
  DString bytes(enciphered.substr(0, 12).c_str());
  int32_t n = 0;
  ASSERT_TRUE(bytes.FromHex(n));
  ASSERT_EQ(n, 6);
  std::string unmasked;
  for (int32_t i = 0; i < n; ++i) {
    auto mask = static_cast<uint8_t>(static_cast<uint32_t>(i) * kZnt7Multiplier ^ kZnt7Mask);
    unmasked.push_back(static_cast<char>(static_cast<uint8_t>(*bytes.At(i)) ^ mask));
  }
  EXPECT_EQ(unmasked, "dcbaef");
}

TEST(Znt7, RefusesShortOddDamagedAndLowerCaseTexts) {
  TCryptZNT7 cipher;
  const std::string good = Enciphered(cipher, "hello");
  struct Case {
    std::string text;
    bool outputUntouched;
  };
  std::vector<Case> cases = {
      {std::string(33, 'A'), true},
      {"D41D8CD98F00B204E9800998ECF8427E", true},           // the empty text's form
      {"0" + good.substr(0, 10) + good.substr(10), false},  // 35 characters: odd digits
  };
  for (size_t i = 0; i < 10; ++i) {
    std::string damaged = good;
    damaged[i] = damaged[i] == '0' ? '1' : '0';
    cases.push_back({damaged, false});
  }
  std::string lower = good;
  for (size_t i = 10; i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  cases.push_back({lower, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DString output("before");
    EXPECT_FALSE(cipher.Decrypt(DString(c.text.c_str()), output));
    EXPECT_STREQ(output.Text(), c.outputUntouched ? "before" : "");
  }
  DString output;
  EXPECT_TRUE(cipher.Decrypt(DString(good.c_str()), output));
  EXPECT_STREQ(output.Text(), "hello");
}

}  // namespace
