// halctl in its own process changes the simulated device that this process reaches through the
// real library, and the other way round, through the profile's state file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "testing/hal_test.h"

namespace {

// halctl with `arguments`, its standard output and error together.
ShellRun Halctl(const std::string& arguments) {
  // `arguments` is left unquoted so that the shell splits it into words. Standard error is merged
  // in because the tests compare refusals, which halctl writes there.
  return RunShell(std::string("'") + HALCTL + "' --lib '" + VORELHAL_LIBRARY + "' " + arguments +
                  " 2>&1");
}

class HalctlDevice : public HalTest {
 protected:
  void UseProfile(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole profile is on disk
    // before anything reads it.
    std::ofstream(profile_) << text;
    setenv("VORELHAL_DEVICE", profile_.c_str(), 1);
    // The reset comes last, once the file and the variable are in place, so that this process
    // starts from the new profile. halctl inherits the same variable through the shell.
    sim::Reset();
  }
  void TearDown() override {
    // The variable outlives the fixture unless removed, and would point later tests in this
    // process at a deleted profile.
    unsetenv("VORELHAL_DEVICE");
    HalTest::TearDown();
  }

  TempDir dir_;
  // Built from `dir_`, so it must stay declared after it.
  std::string profile_ = dir_.File("device.txt");
};

TEST_F(HalctlDevice, ASettingInHalctlIsSeenByTheLibraryInAnotherProcess) {
  UseProfile("state = device.state\n");
  ASSERT_EQ(Export<HAL_BOOL()>("HAL_INIT")(), 1);
  // Reading 0 first shows that the 1 further down comes from halctl's change. There is no reset
  // between the two, so the library has to pick the change up from the state file.
  EXPECT_EQ(Export<HAL_BOOL()>("HAL_GetUSBCablePC")(), 0);

  ShellRun set = Halctl("device set usb.status=3 sd.cid=none");
  EXPECT_EQ(set.exitCode, 0) << set.output;
  EXPECT_EQ(set.output, "usb.status = 3\nsd.cid = none\n");
  EXPECT_EQ(Export<HAL_BOOL()>("HAL_GetUSBCablePC")(), 1);
  char cid[33];
  EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(cid), 0);

  // And back: what this process sets, halctl shows.
  Export<int32_t(int32_t)>("HAL_SetBrightness")(100);
  ShellRun show = Halctl("device");
  EXPECT_EQ(show.exitCode, 0) << show.output;
  EXPECT_NE(show.output.find("profile: " + profile_ + "\n"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("state file: " + dir_.File("device.state") + "\n"),
            std::string::npos);
  // Brightness 100 corresponds to 9, the top of the levels 0..9.
  EXPECT_NE(show.output.find("backlight.level = 9\n"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("usb.status = 3\n"), std::string::npos);
  Export<int32_t()>("HAL_CLOSE")();
}

TEST_F(HalctlDevice, BadSettingsChangeNothingAndReadLikeTheProfileReader) {
  UseProfile("state = device.state\nusb.status = 2\n");
  struct Case {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"device set usb.status=0 backlight.level=10", 2,
       "halctl: bad value '10' for backlight.level: expected a level 0..9\n"},
      {"device set usb.status=0 display.glow=on", 2, "halctl: unknown key 'display.glow'\n"},
      {"device set usb.status=0 state=/tmp/elsewhere", 2,
       "halctl: the state file is named by the device profile only\n"},
      {"device set usb.status", 2, "usage: halctl device [set KEY=VALUE...]\n"},
      {"device set", 2, "usage: halctl device [set KEY=VALUE...]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ShellRun run = Halctl(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.message);
    // The first three cases put a valid usb.status=0 before the bad setting, so applying settings
    // one by one would leave 0 here. A 2 shows that the whole command was dropped.
    EXPECT_EQ(sim::Snapshot().usbStatus, 2);
  }
}

TEST_F(HalctlDevice, WithoutAStateFileThereIsNothingToShare) {
  UseProfile("usb.status = 2\n");
  ShellRun set = Halctl("device set usb.status=3");
  // A device that cannot share its state exits with 1, unlike the bad arguments above, which exit
  // with 2.
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_NE(set.output.find("names no state file"), std::string::npos) << set.output;
  ShellRun show = Halctl("device");
  EXPECT_NE(show.output.find("state file: none (this process only)\nbacklight.level = 5\n"),
            std::string::npos)
      << show.output;
}

}  // namespace
