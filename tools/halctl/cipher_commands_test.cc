// halctl cipher's TwoFish ciphertext deciphered by libgcrypt, the key read from the first line of
// its file only; the rest of the cipher command end to end is a table of tools/halctl/e2e.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host/host_facts.h"
#include "testing/gcrypt_twofish_peer.h"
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

}  // namespace
