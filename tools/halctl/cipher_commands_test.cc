// halctl cipher end to end: a text enciphered and deciphered through two processes, the
// ciphertext deciphered by libgcrypt, the key read from the first line of its file only, and the
// exit codes of refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "testing/gcrypt_twofish_peer.h"
#include "platform/ce/host_facts.h"
#include "testing/test_support.h"

namespace {

// A shell command line with `halctl` standing for the tool; its standard output.
ShellRun Shell(const std::string& line) {
  return RunShell("halctl() { '" HALCTL "' --lib '" VORELHAL_LIBRARY "' \"$@\"; }; " + line);
}

class HalctlCipher : public ::testing::Test {
 protected:
  std::string WriteFile(const char* name, const std::string& content) {
    std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  TempDir dir_;
};

TEST_F(HalctlCipher, EncipheredTextComesBackThroughAnotherProcess) {
  std::string key = WriteFile("k", "correct horse\n");
  ShellRun run = Shell("echo hello | halctl cipher TwoFish encrypt --key-file '" + key +
                       "' | halctl cipher TwoFish decrypt --key-file '" + key + "'");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "hello\n");
}

TEST_F(HalctlCipher, TheCiphertextDeciphersWithLibgcrypt) {
  std::string key = WriteFile("k", "correct horse\nnot part of the key\n");
  ShellRun run = Shell("echo hello | halctl cipher TwoFish encrypt --key-file '" + key + "'");
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.output.size(), 64u + 1u);
  Bytes sealed = ce::ParseHexBytes(run.output.substr(0, 64)).value();
  Bytes keyBytes(32, 0);
  std::string keyText = "correct horse";
  std::copy(keyText.begin(), keyText.end(), keyBytes.begin());
  Bytes plain = GcryptTwoFishCbc(false, keyBytes, Bytes(sealed.begin(), sealed.begin() + 16),
                                 Bytes(sealed.begin() + 16, sealed.end()));
  Bytes expected = {'h', 'e', 'l', 'l', 'o'};
  expected.resize(16, 0);
  EXPECT_EQ(plain, expected);
}

TEST_F(HalctlCipher, OnlyTheKeyFilesFirstLineIsTheKey) {
  std::string withMore = WriteFile("k1", "key\r\nsecond line\n");
  std::string alone = WriteFile("k2", "key");
  ShellRun run = Shell("echo text | halctl cipher TwoFish encrypt --key-file '" + withMore +
                       "' | halctl cipher TwoFish decrypt --key-file '" + alone + "'");
  EXPECT_EQ(run.output, "text\n");
}

TEST_F(HalctlCipher, ScramblersAndTheDigest) {
  for (const char* name : {"ZNT7", "crypt23", "NSM"}) {
    SCOPED_TRACE(name);
    std::string n = name;
    ShellRun run = Shell("printf 'scrambled text\\r\\n' | halctl cipher " + n +
                         " encrypt | halctl cipher " + n + " decrypt");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "scrambled text\r\n");  // a final CR is text
  }
  ShellRun digest = Shell("printf abc | halctl cipher MD5 digest");
  EXPECT_EQ(digest.exitCode, 0);
  EXPECT_EQ(digest.output, "900150983CD24FB0D6963F7D28E17F72\n");
}

TEST_F(HalctlCipher, RefusalsAndTheirExitCodes) {
  std::string key = WriteFile("k", "key\n");
  std::string emptyKey = WriteFile("empty", "\n");
  struct Case {
    std::string line;
    int exitCode;
  };
  const Case cases[] = {
      {"echo 0011 | halctl cipher TwoFish decrypt --key-file '" + key + "'", 1},
      {"echo ABC | halctl cipher ZNT7 decrypt", 1},
      {"echo text | halctl cipher TwoFish encrypt", 1},
      {"echo text | halctl cipher TwoFish encrypt --key-file '" + emptyKey + "'", 1},
      {"echo text | halctl cipher TwoFish digest", 1},
      {"echo text | halctl cipher md5 digest", 2},
      {"echo text | halctl cipher TwoFish scramble", 2},
      {"echo text | halctl cipher TwoFish encrypt --key key", 2},
      {"echo text | halctl cipher TwoFish encrypt --key-file '" + dir_.File("missing") + "'", 1},
      {"printf 'a\\0b' | halctl cipher NSM encrypt", 1},
      {"halctl cipher TwoFish", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ShellRun run = Shell(c.line + " 2>/dev/null");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
