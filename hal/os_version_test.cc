// Tests of the OS version export: the registry text in UTF-8, its default and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "platform/host/host_facts.h"
#include "testing/hal_test.h"

namespace {

using Source = sim::HostBacked<std::string>::Source;

class OsVersionTest : public HalTest {
 protected:
  // Swaps only the Desc value in the simulated device; the text can be left out for a source that
  // carries none, such as kNone.
  static void SetDesc(Source source, std::string text = {}) {
    sim::Update([&](sim::DeviceState& state) { state.registryIdentDesc = {source, text}; });
  }
  // The export's result and the buffer after it, which starts as "untouched".
  std::pair<bool, std::string> Read() {
    // The export is given no buffer size and copies the whole text with its NUL, so a test text
    // longer than 255 bytes would overrun this array.
    char buffer[256];
    std::strcpy(buffer, "untouched");
    bool result = Export<HAL_BOOL(char*)>("HAL_GetOSVersion")(buffer) != 0;
    return {result, buffer};
  }
};

TEST_F(OsVersionTest, GivesTheRegistryTextInUtf8) {
  SetDesc(Source::kGiven, "Windows CE 4.20");
  EXPECT_EQ(Read(), std::make_pair(true, std::string("Windows CE 4.20")));
  SetDesc(Source::kGiven, "Windows CE 4.20 \xE2\x80\x93 Navigator \xD8\xA8");
  EXPECT_EQ(Read(),
            std::make_pair(true, std::string("Windows CE 4.20 \xE2\x80\x93 Navigator \xD8\xA8")));
  // An empty value is still a success: just the terminating NUL is copied, which turns "untouched"
  // into an empty string.
  SetDesc(Source::kGiven, "");
  EXPECT_EQ(Read(), std::make_pair(true, std::string()));
}

// The text a profile or a shared state file gives reaches no further than 128 bytes of the caller's
// buffer, cut before a character that would not fit whole.
TEST_F(OsVersionTest, WritesAtMost128Bytes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::string twoByte = "\xC3\xA9";
  std::string twoBytes;
  for (int i = 0; i < 200; ++i) twoBytes += twoByte;
  const Case cases[] = {
      {std::string(300000, 'a'), std::string(127, 'a')},
      {std::string(127, 'b'), std::string(127, 'b')},
      {twoBytes, twoBytes.substr(0, 126)},
      {"x" + twoBytes, "x" + twoBytes.substr(0, 126)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.size());
    SetDesc(Source::kGiven, c.text);
    char buffer[160];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(Export<HAL_BOOL(char*)>("HAL_GetOSVersion")(buffer), 1);
    EXPECT_EQ(std::string(buffer), c.written);
    EXPECT_EQ(std::string(buffer + 128, sizeof buffer - 128), std::string(32, '#'));
  }
}

TEST_F(OsVersionTest, ANullBufferIsFalse) {
  SetDesc(Source::kGiven, "Windows CE");
  EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetOSVersion")(nullptr), 0);
}

TEST_F(OsVersionTest, DefaultsToTheHostsOsName) {
  std::optional<std::string> host = ce::HostOsPrettyName();
  if (!host) GTEST_SKIP() << "the host has no PRETTY_NAME";
  EXPECT_EQ(Read(), std::make_pair(true, *host));
}

TEST_F(OsVersionTest, AMissingKeyOrAFailedReadLeavesTheBufferUntouched) {
  SetDesc(Source::kNone);
  EXPECT_EQ(Read(), std::make_pair(false, std::string("untouched")));
  SetDesc(Source::kGiven, "Windows CE");
  // The export queries twice, first for the size and then for the data. Failing either one must
  // return before the copy into the caller's buffer.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    sim::FailCall("RegQueryValueExW", nth);
    EXPECT_EQ(Read(), std::make_pair(false, std::string("untouched")));
  }
  sim::FailCall("RegOpenKeyExW");
  EXPECT_EQ(Read(), std::make_pair(false, std::string("untouched")));
}

TEST_F(OsVersionTest, ClosesTheKeyItOpened) {
  SetDesc(Source::kGiven, "Windows CE");
  // Drops entries logged so far, so the front of the journal belongs to the export's own call.
  sim::ClearJournal();
  Read();
  std::vector<std::string> journal = sim::Journal();
  ASSERT_FALSE(journal.empty());
  // rfind with position 0 is a prefix test, which leaves the open call's arguments unchecked.
  EXPECT_EQ(journal.front().rfind("RegOpenKeyExW(", 0), 0u);
  EXPECT_EQ(journal.back(), "RegCloseKey()");
}

}  // namespace
