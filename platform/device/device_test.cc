#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ce/random.h"
#include "platform/ce/tick_count.h"
#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

class SimulatedDevice : public DeviceTest {};

TEST_F(SimulatedDevice, TheNthCallOfANamedFunctionFails) {
  sim::FailCall("blSetLevel", 2);
  sim::FailCall("blSetLevel", 4);
  std::vector<bool> fails;
  for (int i = 0; i < 5; ++i) fails.push_back(sim::BeginCall("blSetLevel", "1"));
  EXPECT_EQ(fails, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_FALSE(sim::BeginCall("blGetLevel", ""));
  EXPECT_EQ(sim::Journal().size(), 6u);
  EXPECT_EQ(sim::Journal().front(), "blSetLevel(1)");
}

TEST_F(SimulatedDevice, TheTestClockMovesOnlyWhenAdvancedAndWraps) {
  sim::UseTestClock(0xFFFFFFF0u);
  EXPECT_EQ(ce::GetTickCount(), 0xFFFFFFF0u);
  sim::AdvanceClock(0x20);
  EXPECT_EQ(ce::GetTickCount(), 0x10u);
  sim::UseRealClock();
  ce::DWORD first = ce::GetTickCount();
  EXPECT_LT(ce::GetTickCount() - first, 1000u);
}

TEST_F(SimulatedDevice, AnInstalledRandomSourceReplacesTheSystemOne) {
  std::mt19937 generator(7);
  std::mt19937 expected(7);
  sim::SetRandomSource([&] { return static_cast<uint32_t>(generator()); });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ce::DrawRandom(), expected());
  sim::SetRandomSource(nullptr);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(ce::DrawRandom());
  EXPECT_FALSE(draws[0] == draws[1] && draws[1] == draws[2] && draws[2] == draws[3]);
}

TEST_F(SimulatedDevice, ResetReadsTheProfileNamedByTheEnvironment) {
  TempFile profile("usb.status = 7\nbacklight.level = 11\n");
  setenv("VORELHAL_DEVICE", profile.path().c_str(), 1);
  testing::internal::CaptureStderr();
  sim::Reset();
  std::string problems = testing::internal::GetCapturedStderr();
  unsetenv("VORELHAL_DEVICE");
  EXPECT_EQ(sim::Snapshot().usbStatus, 7);
  EXPECT_EQ(sim::Snapshot().backlightLevel, 5u);
  EXPECT_NE(problems.find(profile.path() + ":2: bad value '11' for backlight.level"),
            std::string::npos)
      << problems;
}

}  // namespace
