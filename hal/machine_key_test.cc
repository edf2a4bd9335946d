// The library key setting: the default, a key file's first line, and every way a file can be
// unusable, with reasons that never show the file's content.
#include "hal/machine_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/hostile_files.h"
#include "testing/test_support.h"

namespace {

class MachineKeyTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kMachineKeyFileVariable); }
};

std::string KeyText(const MachineKey& key) {
  return std::string(reinterpret_cast<const char*>(key.bytes), sizeof key.bytes);
}

TEST_F(MachineKeyTest, DefaultWithoutOrWithEmptySetting) {
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {
    if (setting == nullptr) {
      unsetenv(kMachineKeyFileVariable);
    } else {
      setenv(kMachineKeyFileVariable, setting, 1);
    }
    MachineKey key;
    ASSERT_TRUE(LoadMachineKey(key).ok());
    EXPECT_EQ(KeyText(key), "ZUVEK9-identity-code-key-1");
  }
}

TEST_F(MachineKeyTest, FirstLineOfTheFile) {
  struct Case {
    const char* content;
    bool valid;
  };
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvwxyz", true},
      {"abcdefghijklmnopqrstuvwxyz\n", true},
      {"abcdefghijklmnopqrstuvwxyz\r\n", true},
      {"abcdefghijklmnopqrstuvwxyz\nsecond line is ignored\n", true},
      {"a b c d e f g h i j k l m ", true},
      {"abcdefghijklmnopqrstuvwxy\n", false},
      {"abcdefghijklmnopqrstuvwxyz0\n", false},
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz", false},
      {"abcdefghijklmnopqrstuvwx\tz\n", false},
      {"abcdefghijklmnopqrstuvwxy\xE9\n", false},
      {"\nabcdefghijklmnopqrstuvwxyz\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TempFile file(c.content);
    setenv(kMachineKeyFileVariable, file.path().c_str(), 1);
    MachineKey key;
    Result<void> loaded = LoadMachineKey(key);
    ASSERT_EQ(loaded.ok(), c.valid) << loaded.error();
    if (c.valid) {
      EXPECT_EQ(KeyText(key), std::string(c.content).substr(0, kMachineKeyLength));
    } else {
      EXPECT_NE(loaded.error().find(file.path()), std::string::npos) << loaded.error();
      EXPECT_EQ(loaded.error().find("abcdefghij"), std::string::npos) << loaded.error();
    }
  }
}

TEST_F(MachineKeyTest, UnreadableFileSaysWhy) {
  for (const char* path : {"/nonexistent/vorelhal-key", "/tmp"}) {
    SCOPED_TRACE(path);
    setenv(kMachineKeyFileVariable, path, 1);
    MachineKey key;
    Result<void> loaded = LoadMachineKey(key);
    EXPECT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find("cannot read the machine key file"), std::string::npos)
        << loaded.error();
  }
}

// Only a regular file of at most kMaxKeyFileSize bytes is a key file; the reason names the path
// and says why, and a link is read through to the key it points at.
TEST_F(MachineKeyTest, AFileThatIsNotAKeyFileSaysWhy) {
  HostileFiles files("abcdefghijklmnopqrstuvwxyz\n");
  // The key line, then comment bytes up to the bound, and one byte past it.
  std::string longest = files.folder() + "/longest";
  std::string over = files.folder() + "/over";
  std::string filler(kMaxKeyFileSize - 27, '#');
  std::ofstream(longest) << "abcdefghijklmnopqrstuvwxyz\n" << filler;
  std::ofstream(over) << "abcdefghijklmnopqrstuvwxyz\n" << filler << '#';
  struct Case {
    std::string path;
    std::string reason;  // empty: the key is read
  };
  std::vector<Case> cases = {
      {files.regular, ""},
      {files.link, ""},
      {longest, ""},
      {over, over + ": too large (over 4096 bytes)"},
      {files.directory, files.directory + ": is a directory"},
      {files.fifo, files.fifo + ": not a regular file"},
      {std::string(HostileFiles::kNullDevice), "/dev/null: not a regular file"},
      {files.huge, files.huge + ": too large (over 4096 bytes)"},
      {files.missing, files.missing + ": No such file or directory"},
  };
  if (!files.device.empty()) cases.push_back({files.device, files.device + ": not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    setenv(kMachineKeyFileVariable, c.path.c_str(), 1);
    MachineKey key;
    Result<void> loaded = LoadMachineKey(key);
    ASSERT_EQ(loaded.ok(), c.reason.empty()) << loaded.error();
    if (c.reason.empty()) {
      EXPECT_EQ(KeyText(key), "abcdefghijklmnopqrstuvwxyz");
    } else {
      EXPECT_EQ(loaded.error(), "cannot read the machine key file " + c.reason);
    }
  }
}

}  // namespace
