// The tests' shared helpers: test data paths, file reads that fail the test, shell runs,
// temporary files and the fixture that resets the simulated device.
#include "testing/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/device/control.h"
#include "platform/device/profile.h"

std::string TestDataPath(std::string_view relative) {
  return std::string(VOREL_TEST_DATA) + "/" + std::string(relative);
}

std::string ReadFileOrFail(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A failed expectation marks the test but does not stop it, so an unreadable file still comes
  // back as an empty string.
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

ShellRun RunShell(const std::string& commandLine) {
  FILE* pipe = popen(commandLine.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // The expectation above only records the failure; without this return, fread would be handed a
  // null stream.
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[512];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  int status = pclose(pipe);
  // pclose gives a wait status, not an exit code: a command ending with exit 3 yields 3 here,
  // while a shell killed by a signal yields -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TempFile::TempFile(std::string_view content) {
  // mkstemp overwrites the X's in place, so the template must be a writable array, and the path is
  // taken only afterwards.
  char name[] = "/tmp/vorelhal-test-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  path_ = name;
  if (fd >= 0) {
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
}

TempFile::~TempFile() {
  unlink(path_.c_str());
}

TempDir::TempDir() {
  char name[] = "/tmp/vorelhal-test-XXXXXX";
  EXPECT_NE(mkdtemp(name), nullptr);
  path_ = name;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failed removal there rather than throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void DeviceTest::SetUp() {
  unsetenv("VORELHAL_DEVICE");
  sim::Reset();
  sim::RecordJournal(true);
}

void DeviceTest::TearDown() {
  sim::Reset();
}

void DeviceTest::StartFromProfile(std::string_view text) {
  sim::ProfileResult profile = sim::ParseProfile(text, "profile");
  ASSERT_TRUE(profile.problems.empty()) << profile.problems.front();
  sim::ResetTo(profile.state);
}
