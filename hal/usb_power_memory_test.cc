// Tests of the USB, suspend and free-memory exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "testing/hal_test.h"

namespace {

// Checks the USB, suspend and free-memory exports against the simulated device. The tests put the
// device into a state through sim, call exports looked up by name, and compare results, journaled
// platform calls and the state left behind. SetUp must open the device layer first; when HAL_INIT
// fails, the ASSERT keeps the test body from running.
class UsbPowerMemory : public HalTest {
 protected:
  void SetUp() override {
    HalTest::SetUp();
    ASSERT_EQ(Export<HAL_BOOL()>("HAL_INIT")(), 1);
  }
};

TEST_F(UsbPowerMemory, StatusWordAndCableBit) {
  // -1 has every bit set, the cable bit included; 0x7FFFFFFD ends in binary 01, so the cable bit
  // is clear among many set ones.
  struct Case {
    int32_t status;
    HAL_BOOL cable;
  } cases[] = {{3, 1}, {1, 0}, {2, 1}, {0, 0}, {-1, 1}, {0x7FFFFFFD, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    sim::Update([&](sim::DeviceState& s) { s.usbStatus = c.status; });
    EXPECT_EQ(Export<int32_t()>("HAL_GetUSBStatus")(), c.status);
    EXPECT_EQ(Export<HAL_BOOL()>("HAL_GetUSBCablePC")(), c.cable);
  }
}

TEST_F(UsbPowerMemory, SettingAModeAlwaysEnablesTheFunction) {
  auto setMode = Export<int32_t(uint8_t)>("HAL_SetUSBMode");
  auto getMode = Export<HAL_BOOL()>("HAL_GetUSBMode");
  sim::ClearJournal();
  EXPECT_EQ(setMode(0), 1);
  EXPECT_EQ(sim::Journal(),
            (std::vector<std::string>{"usbSetFunctionMode(0)", "usbEnableFunction()"}));
  EXPECT_EQ(getMode(), 0);
  EXPECT_EQ(setMode(255), 1);
  EXPECT_EQ(sim::Snapshot().usbFunctionMode, 255u);
  EXPECT_EQ(getMode(), 1);
  // Only the enabling call's result is returned, so its failure shows as 0.
  sim::FailCall("usbEnableFunction");
  EXPECT_EQ(setMode(2), 0);
  sim::ClearJournal();
  Export<void()>("HAL_DisableUSBFunction")();
  EXPECT_TRUE(sim::Journal().empty());
}

TEST_F(UsbPowerMemory, SuspendIsRequestedWithForceAndRefusalsAreFalse) {
  auto suspend = Export<HAL_BOOL()>("HAL_PowerShutdown");
  sim::ClearJournal();
  EXPECT_EQ(suspend(), 1);
  EXPECT_EQ(sim::Journal(),
            (std::vector<std::string>{"SetSystemPowerState(null, 0x200000, 0x1000)"}));
  EXPECT_EQ(sim::Snapshot().suspendCount, 1u);
  sim::Update([](sim::DeviceState& s) { s.suspendAllowed = false; });
  EXPECT_EQ(suspend(), 0);
  // The refused request leaves the count at the one granted suspend.
  EXPECT_EQ(sim::Snapshot().suspendCount, 1u);
}

TEST_F(UsbPowerMemory, FreeMemoryInKibibytes) {
  auto freeMemory = Export<uint32_t()>("HAL_FreeMemory");
  struct Case {
    uint32_t bytes;
    uint32_t kibibytes;
  } cases[] = {{1048575, 1023}, {1023, 0}, {1024, 1}, {0xFFFFFFFF, 4194303}};
  // The division by 1024 drops the remainder: 1048575 gives 1023 and 0xFFFFFFFF gives 4194303.
  for (const Case& c : cases) {
    sim::Update([&](sim::DeviceState& s) {
      s.memoryAvailVirtual = {sim::HostBacked<uint32_t>::Source::kGiven, c.bytes};
    });
    EXPECT_EQ(freeMemory(), c.kibibytes) << c.bytes;
  }
  sim::Reset();
  EXPECT_GT(freeMemory(), 0u);  // the host's real figure
}

}  // namespace
