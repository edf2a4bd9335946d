// Tests of the platform library stand-in: USB calls, backlight levels and their spread over a
// backlight's range, and the CID record.
#include "platform/nav61csapi/nav61csapi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/control.h"
#include "platform/nav61csapi/backlight_levels.h"
#include "testing/test_support.h"

namespace {

// Drives the platform calls against simulated device state and checks return codes together with
// read-backs, so a refused backlight level must also leave the earlier one in place.
class PlatformLibrary : public DeviceTest {};

TEST_F(PlatformLibrary, UsbCallsNeedTheOpenDeviceLayer) {
  // The non-zero status is planted first, so the 0 read before opening comes from the closed
  // layer, not from the device state.
  sim::Update([](sim::DeviceState& s) { s.usbStatus = 3; });
  EXPECT_EQ(usbGetStatus(), 0);
  EXPECT_EQ(usbEnableFunction(), 0);
  ASSERT_EQ(usbOpenDevice(), 1);
  EXPECT_EQ(usbGetStatus(), 3);
  EXPECT_EQ(usbSetFunctionMode(4), 1);
  EXPECT_EQ(usbGetFunctionMode(), 4);
  EXPECT_EQ(usbEnableFunction(), 1);
  EXPECT_EQ(usbCloseDevice(), 1);
  EXPECT_EQ(usbGetStatus(), 0);
}

TEST_F(PlatformLibrary, BacklightLevelsAreZeroToNine) {
  EXPECT_EQ(blSetLevel(9), 1);
  EXPECT_EQ(blGetLevel(), 9);
  EXPECT_EQ(blSetLevel(10), 0);
  EXPECT_EQ(blGetLevel(), 9);
}

TEST(BacklightLevels, EveryLevelReadsBackOnEveryMaximumFrom9AndTheNearestOneBelow) {
  for (uint32_t max = 1; max <= 4096; ++max) {
    for (uint32_t level = 0; level <= 9; ++level) {
      uint32_t brightness = nav61::BrightnessOfLevel(level, max);
      ASSERT_EQ(brightness, std::lround(level * max / 9.0)) << max << " " << level;
      // The level whose own brightness lies nearest, the higher one on a tie.
      uint32_t nearest = 0;
      for (uint32_t k = 1; k <= 9; ++k) {
        if (std::abs(k * max / 9.0 - brightness) <=
            std::abs(nearest * max / 9.0 - brightness) + 1e-9) {
          nearest = k;
        }
      }
      ASSERT_EQ(nav61::LevelOfBrightness(brightness, max), max >= 9 ? level : nearest)
          << max << " " << level;
    }
  }
}

TEST_F(PlatformLibrary, TheCidRecordHoldsTheRegisterLeastSignificantByteFirst) {
  uint8_t record[NAV61CSAPI_SDCID_RECORD_SIZE];
  // With this fill, the zero check below passes only if the call itself clears the leading bytes.
  std::fill(std::begin(record), std::end(record), 0xAA);
  ASSERT_EQ(GetSDCID(record), 1);
  for (int i = 0; i < NAV61CSAPI_SDCID_OFFSET; ++i) EXPECT_EQ(record[i], 0);
  // Register byte 0 is expected at record[39] and byte 15 at record[24].
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(record[39 - i], sim::kDefaultSdCid[static_cast<size_t>(i)]);
  EXPECT_EQ(GetSDCID(nullptr), 0);
}

}  // namespace
