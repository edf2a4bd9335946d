// Small helpers the tests share: the test data folder, temporary files, and a fixture that
// starts every test from the simulated device's defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A path inside the repository's testdata/ folder.
std::string TestDataPath(std::string_view relative);

// The whole content of a file; fails the test when it cannot be read.
std::string ReadFileOrFail(const std::string& path);

// A shell command line run to its end: its exit code (-1 when it did not exit) and standard output.
struct ShellRun {
  int exitCode;
  std::string output;
};
ShellRun RunShell(const std::string& commandLine);

// A file with `content` that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(std::string_view content);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A folder for a test's files, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Every test starts from the default device, an empty journal that records and the real clock.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the device over from the profile `text`, as reading it at load would; a line the
  // profile does not take fails the test.
  static void StartFromProfile(std::string_view text);
};
