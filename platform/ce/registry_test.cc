// Tests of the registry stand-in's OS description value.
#include "platform/ce/registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

// The tests put a chosen description into the simulated device, then open, query and close the key
// as an application would. The first follows the value from UTF-8 text to stored bytes, with the
// size query, the short buffer and the closed handle on the way. The second removes the
// description and expects the open itself to fail.
class Registry : public DeviceTest {
 protected:
  void SetDesc(const std::string& text) {
    sim::Update([&](sim::DeviceState& s) {
      s.registryIdentDesc = {sim::HostBacked<std::string>::Source::kGiven, text};
    });
  }
};

TEST_F(Registry, TheDescriptionIsAUtf16ValueWithItsNul) {
  SetDesc("CE \xC3\xA9");  // "CE é"
  ce::HKEY key = 0;
  ASSERT_EQ(ce::RegOpenKeyExW(ce::HKEY_LOCAL_MACHINE, u"ident", 0, ce::KEY_QUERY_VALUE, &key), 0);
  ce::DWORD size = 0;
  ce::DWORD type = 0;
  ASSERT_EQ(ce::RegQueryValueExW(key, u"Desc", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(type, ce::REG_SZ);
  // Four characters and the NUL make five units of two bytes; the two UTF-8 bytes of the last
  // character become one unit.
  EXPECT_EQ(size, 10u);
  std::vector<ce::BYTE> data(size);
  // One byte too few is enough to be refused, and the needed size comes back in the same variable.
  ce::DWORD small = size - 1;
  EXPECT_EQ(ce::RegQueryValueExW(key, u"DESC", nullptr, nullptr, data.data(), &small),
            static_cast<ce::LONG>(ce::kErrorMoreData));
  EXPECT_EQ(small, size);
  ASSERT_EQ(ce::RegQueryValueExW(key, u"Desc", nullptr, nullptr, data.data(), &size), 0);
  EXPECT_EQ(data, (std::vector<ce::BYTE>{'C', 0, 'E', 0, ' ', 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(ce::RegQueryValueExW(key, u"Other", nullptr, nullptr, nullptr, &size),
            static_cast<ce::LONG>(ce::kErrorFileNotFound));
  EXPECT_EQ(ce::RegCloseKey(key), 0);
  // The first close removed the handle, so a second one must not succeed.
  EXPECT_EQ(ce::RegCloseKey(key), static_cast<ce::LONG>(ce::kErrorInvalidHandle));
}

TEST_F(Registry, TheKeyIsMissingWhenTheProfileSaysNone) {
  sim::Update([](sim::DeviceState& s) {
    s.registryIdentDesc = {sim::HostBacked<std::string>::Source::kNone, {}};
  });
  ce::HKEY key = 0;
  EXPECT_EQ(ce::RegOpenKeyExW(ce::HKEY_LOCAL_MACHINE, u"Ident", 0, ce::KEY_QUERY_VALUE, &key),
            static_cast<ce::LONG>(ce::kErrorFileNotFound));
  EXPECT_EQ(ce::RegOpenKeyExW(0x80000001u, u"Ident", 0, ce::KEY_QUERY_VALUE, &key),
            static_cast<ce::LONG>(ce::kErrorFileNotFound));
}

}  // namespace
