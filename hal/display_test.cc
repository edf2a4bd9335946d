// Tests of the display exports: brightness levels and percentages, backlight and display power.
#include "platform/ce/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "testing/hal_test.h"

namespace {

// Reads the simulated device's level directly, so the checks don't depend on the rounding in
// HAL_GetBrightness.
uint32_t Level() {
  return sim::Snapshot().backlightLevel;
}
void SetLevel(uint32_t level) {
  sim::Update([level](sim::DeviceState& s) { s.backlightLevel = level; });
}

// Each helper looks an export up by its name as a string, so the signature in the template
// argument has to be kept in step with the export by hand.
class Display : public HalTest {
 protected:
  int32_t GetBrightness() { return Export<int32_t()>("HAL_GetBrightness")(); }
  int32_t SetBrightness(int32_t p) { return Export<int32_t(int32_t)>("HAL_SetBrightness")(p); }
  HAL_BOOL Backlight(HAL_BOOL on) { return Export<HAL_BOOL(HAL_BOOL)>("HAL_SetBacklight")(on); }
  HAL_BOOL VideoPower() { return Export<HAL_BOOL()>("HAL_Get_Video_Power")(); }
  void PowerOn() { Export<void()>("HAL_Video_PowerOn")(); }
  void PowerOff() { Export<void()>("HAL_Video_PowerOff")(); }
  HAL_BOOL PowerOnIfOff() { return Export<HAL_BOOL()>("HAL_Video_PowerOnIfOff")(); }
};

TEST_F(Display, EveryLevelReadsAsItsPercentage) {
  // A level times 11.11 is cut to a whole number and raised by one while below 100: level 1 gives
  // 11.11, then 11, then 12.
  const int32_t percents[10] = {1, 12, 23, 34, 45, 56, 67, 78, 89, 100};
  for (uint32_t level = 0; level < 10; ++level) {
    SetLevel(level);
    EXPECT_EQ(GetBrightness(), percents[level]) << "level " << level;
  }
}

TEST_F(Display, EveryPercentageSetsItsLevelAndReadsBackToIt) {
  for (int32_t percent = 0; percent <= 100; ++percent) {
    SCOPED_TRACE(percent);
    // 0..11 level 0, then steps of eleven (12..22 level 1, ..., 89..99 level 8), 100 alone level 9.
    uint32_t expected = percent == 100 ? 9u : static_cast<uint32_t>(std::max(percent - 1, 0) / 11);
    EXPECT_EQ(SetBrightness(percent), 1);
    EXPECT_EQ(Level(), expected);
    // The added one makes this hold: level 1 reads as 12, and 12 * 0.09 = 1.08 sets level 1 again,
    // while 11 would give 0.99 and drop to level 0.
    SetBrightness(GetBrightness());
    EXPECT_EQ(Level(), expected);
  }
}

TEST_F(Display, OutOfRangePercentagesAreClampedAndThePlatformResultPassesThrough) {
  struct Case {
    int32_t percent;
    uint32_t level;
  } cases[] = {{-5, 0}, {INT32_MIN, 0}, {250, 9}, {INT32_MAX, 9}, {11, 0}, {12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // No case expects level 5, so a call that failed to write the level would show.
    SetLevel(5);
    SetBrightness(c.percent);
    EXPECT_EQ(Level(), c.level);
  }
  sim::FailCall("blSetLevel");
  EXPECT_EQ(SetBrightness(50), 0);
}

// Level 0 reads as 1 percent, and switching off saves only a brightness above 1. The last check
// needs that no earlier call in the same library state saved one.
TEST_F(Display, BacklightOffAtTheLowestLevelSavesNothing) {
  SetLevel(0);
  EXPECT_EQ(Backlight(0), 1);
  EXPECT_EQ(Level(), 0u);
  EXPECT_EQ(Backlight(1), 1);
  EXPECT_EQ(Level(), 0u);
}

TEST_F(Display, BacklightOnRestoresTheBrightnessOfTheLastEffectiveOff) {
  SetLevel(6);  // 67 percent
  Backlight(0);
  EXPECT_EQ(Level(), 0u);
  // Moves the level to 2, so that the return to 6 can come only from the saved 67 percent (67 *
  // 0.09 = 6.03).
  SetBrightness(23);
  Backlight(1);
  EXPECT_EQ(Level(), 6u);
  SetBrightness(23);
  Backlight(1);  // the saved value is kept for every later "on"
  EXPECT_EQ(Level(), 6u);
}

TEST_F(Display, PowerStatesThroughTheDriver) {
  struct Case {
    uint32_t state;
    HAL_BOOL powered;
  } cases[] = {{ce::kDisplayOn, 1},
               {ce::kDisplayStandby, 1},
               {ce::kDisplaySuspend, 0},
               {ce::kDisplayOff, 0}};
  for (const Case& c : cases) {
    sim::Update([&](sim::DeviceState& s) { s.displayPower = c.state; });
    EXPECT_EQ(VideoPower(), c.powered) << "state " << c.state;
  }
}

TEST_F(Display, PowerOffDarkensTheBacklightAndOnRestoresItInStandby) {
  SetLevel(7);
  PowerOff();
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplaySuspend);
  EXPECT_EQ(Level(), 0u);
  EXPECT_EQ(VideoPower(), 0);
  EXPECT_EQ(PowerOnIfOff(), 1);
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayStandby);
  EXPECT_EQ(Level(), 7u);
  // Standby already counts as powered, so the second call switches nothing and returns 0.
  EXPECT_EQ(PowerOnIfOff(), 0);
  auto journal = sim::Journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "ExtEscape(0x1803, {12, 1, 2})"),
            journal.end());
}

TEST_F(Display, ADriverWithoutPowerControlMakesOnAndOffNoOpsForGood) {
  sim::Update([](sim::DeviceState& s) { s.displayPowerControl = false; });
  SetLevel(7);
  PowerOff();
  // The support probe comes before the backlight step, so a refused power-off leaves the level
  // alone too.
  EXPECT_EQ(Level(), 7u);
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayOn);
  EXPECT_EQ(VideoPower(), 0);  // the driver does not answer the query: reads as off

  sim::Update([](sim::DeviceState& s) { s.displayPowerControl = true; });
  // Leaves only calls made after control came back; the unsupported flag is never cleared, so both
  // calls still return right after the probe.
  sim::ClearJournal();
  PowerOff();
  PowerOn();
  EXPECT_EQ(Level(), 7u);
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayOn);
  for (const std::string& call : sim::Journal())
    EXPECT_EQ(call.find("ExtEscape(0x1803"), std::string::npos);
}

}  // namespace
