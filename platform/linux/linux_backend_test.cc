// Tests of the Linux back-end through the real libVorelHAL.so: the profile's choice points the
// device at a fake sysfs and configfs tree, and each export's table reads and writes it there.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "testing/hal_test.h"

namespace {

// A host tree with three backlights of different maxima, an eMMC and two SD cards (one whose CID
// lacks its CRC byte, as Linux gives it, one with it), a device controller and two gadgets.
class LinuxBackend : public HalTest {
 protected:
  // Runs before each test, and is called again by a test that damages the tree between its cases.
  // The files and the platform choice come before HAL_INIT, so the library starts on the fake
  // tree.
  void SetUp() override {
    HalTest::SetUp();
    // First in name order, so this is the device used whenever the profile names no backlight.
    Backlight("acpi_video0", 15, 7);
    Backlight("intel_backlight", 1023, 0);
    Backlight("panel", 4, 2);
    Card("mmc0:0001", "MMC", "150100424A5444520212345678A11239");
    Card("mmc1:aaaa", "SD",
         "565648534"
         "94D3031100000000101"
         "8100");
    Card("mmc2:bbbb", "SD",
         "565648534"
         "94D3031100000000101"
         "8193");
    // One controller, and two gadgets whose UDC files hold only a line end, meaning that neither
    // is bound.
    Write("sys/class/udc/ci_hdrc.0/state", "configured\n");
    Write("sys/kernel/config/usb_gadget/serial/UDC", "\n");
    Write("sys/kernel/config/usb_gadget/storage/UDC", "\n");
    hardware_.root = tree_.path();
    // Mode 3 is left out on purpose; a test relies on no gadget serving it.
    hardware_.usbModeGadgets = {{1, "serial"}, {2, "storage"}};
    UseHardware();
    ASSERT_EQ(Export<HAL_BOOL()>("HAL_INIT")(), 1);
  }

  // Changing hardware_ alone has no effect on the device: a test has to call this afterwards to
  // hand the new values over.
  void UseHardware() {
    ASSERT_TRUE(sim::Update([this](sim::DeviceState& s) {
      s.platform = sim::Platform::kLinux;
      s.linuxHardware = hardware_;
    }));
  }

  std::string Path(const std::string& relative) const { return tree_.path() + "/" + relative; }
  // Creates the folders on the way, so a test can remove a whole class folder and bring back one
  // device with a single call. An existing file is replaced.
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative)) << text;
  }
  std::string Read(const std::string& relative) const { return ReadFileOrFail(Path(relative)); }
  // Takes a file or a whole folder; a path that is already gone is no error.
  void Remove(const std::string& relative) const { std::filesystem::remove_all(Path(relative)); }

  void Backlight(const std::string& name, uint32_t max, uint32_t brightness) const {
    std::string folder = "sys/class/backlight/" + name + "/";
    Write(folder + "max_brightness", std::to_string(max) + "\n");
    Write(folder + "brightness", std::to_string(brightness) + "\n");
    Write(folder + "bl_power", "0\n");
  }
  void Card(const std::string& name, const std::string& type, const std::string& cid) const {
    Write("sys/bus/mmc/devices/" + name + "/type", type + "\n");
    Write("sys/bus/mmc/devices/" + name + "/cid", cid + "\n");
  }

  // The exports speak in percent, so tests see a level only through kPercentOfLevel.
  int32_t Brightness() { return Export<int32_t()>("HAL_GetBrightness")(); }
  int32_t SetBrightness(int32_t percent) {
    return Export<int32_t(int32_t)>("HAL_SetBrightness")(percent);
  }

  TempDir tree_;
  sim::LinuxHardware hardware_;
};

// The percentage HAL_GetBrightness gives for each level.
constexpr int32_t kPercentOfLevel[] = {1, 12, 23, 34, 45, 56, 67, 78, 89, 100};

// Each percentage passes through a level and the device's rounding. With "panel", 34 is level 3,
// written as (24 + 9) / 18 = 1; brightness 1 of 4 is (18 + 4) / 8 = level 2, which reads as 23.
TEST_F(LinuxBackend, BrightnessScalesTheLevelsOverEachBacklightsRange) {
  struct Case {
    const char* backlight;  // "" = the first in name order
    int32_t percent;
    const char* written;
    int32_t readBack;
  } cases[] = {
      {"", 100, "15\n", 100},
      {"", 56, "8\n", 56},
      {"", 0, "0\n", 1},
      {"", 23, "3\n", 23},
      {"intel_backlight", 100, "1023\n", 100},
      {"intel_backlight", 12, "114\n", 12},
      {"intel_backlight", 45, "455\n", 45},
      {"panel", 34, "1\n", 23},
      {"panel", 12, "0\n", 1},
      {"panel", 89, "4\n", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.backlight) + " " + std::to_string(c.percent));
    hardware_.backlight = c.backlight;
    UseHardware();
    // With no name in the profile the written file must be that of the first device in name order.
    std::string name = *c.backlight != '\0' ? c.backlight : "acpi_video0";
    EXPECT_EQ(SetBrightness(c.percent), 1);
    EXPECT_EQ(Read("sys/class/backlight/" + name + "/brightness"), c.written);
    EXPECT_EQ(Brightness(), c.readBack);
  }
  // The brightness another program set reads as its nearest level.
  Write("sys/class/backlight/acpi_video0/brightness", "11\n");
  hardware_.backlight = "";
  UseHardware();
  // 11 of 15 gives (198 + 15) / 30 = 7 in whole numbers, and level 7 reads as 78.
  EXPECT_EQ(Brightness(), kPercentOfLevel[7]);
}

TEST_F(LinuxBackend, EveryLevelReadsBackUnchangedForEveryMaximumFrom9To1023) {
  // From a maximum of 9 on, neighbouring levels lie at least one brightness step apart, so
  // rounding cannot merge them. This makes 1015 maxima with ten levels each.
  for (uint32_t max = 9; max <= 1023; ++max) {
    // The maximum is read again on each call, so rewriting the file is enough. The brightness left
    // from the previous maximum is overwritten before it is read.
    Write("sys/class/backlight/acpi_video0/max_brightness", std::to_string(max));
    for (uint32_t level = 0; level <= 9; ++level) {
      ASSERT_EQ(SetBrightness(kPercentOfLevel[level]), 1);
      // Stops at the first mismatch, as one rounding error could otherwise repeat thousands of
      // times.
      ASSERT_EQ(Brightness(), kPercentOfLevel[level]) << "max " << max << " level " << level;
    }
  }
}

TEST_F(LinuxBackend, BelowNineTheNearestLevelReadsBack) {
  for (uint32_t max = 1; max < 9; ++max) {
    Write("sys/class/backlight/acpi_video0/max_brightness", std::to_string(max));
    for (uint32_t level = 0; level <= 9; ++level) {
      SCOPED_TRACE("max " + std::to_string(max) + " level " + std::to_string(level));
      ASSERT_EQ(SetBrightness(kPercentOfLevel[level]), 1);
      double written = std::stod(Read("sys/class/backlight/acpi_video0/brightness"));
      // Worked out in floating point, apart from the library's integer formula. Halves cannot
      // occur: twice level * max is even, while an odd number of halves would need an odd multiple
      // of 9.
      EXPECT_EQ(written, std::round(level * max / 9.0));
      // The level whose own brightness lies nearest, the higher one on a tie.
      uint32_t nearest = 0;
      for (uint32_t k = 1; k <= 9; ++k) {
        // The small margin lets a tie count as one despite floating-point error, and `<=` then
        // moves on to the higher level. With maximum 2 and brightness 1, levels 4 and 5 are both
        // 1/9 away, and 5 is taken.
        if (std::abs(k * max / 9.0 - written) <= std::abs(nearest * max / 9.0 - written) + 1e-9) {
          nearest = k;
        }
      }
      EXPECT_EQ(Brightness(), kPercentOfLevel[nearest]);
    }
  }
}

TEST_F(LinuxBackend, AnUnusableBacklightFailsTheCallAndSaysWhichPathAndWhy) {
  const std::string folder = "sys/class/backlight/acpi_video0/";
  struct Case {
    const char* what;
    std::string file;
    const char* content;  // null: the file is removed
    std::string reason;
    bool setFails;  // setting a level reads the maximum only
  } cases[] = {
      {"no maximum", folder + "max_brightness", nullptr, "No such file or directory", true},
      {"zero maximum", folder + "max_brightness", "0\n", "0 gives no range", true},
      {"above the maximum", folder + "brightness", "16\n", "'16' is not a number 0..15", false},
      {"not a number", folder + "brightness", "bright\n", "'bright' is not a number 0..15", false},
      {"no backlight at all", "sys/class/backlight", nullptr, "No such file or directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the complete tree, so each case suffers only from its own damage.
    SetUp();
    if (c.content == nullptr) {
      Remove(c.file);
    } else {
      Write(c.file, c.content);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Brightness(), -10);  // what a failed level read (-1) scales to
    std::string said = testing::internal::GetCapturedStderr();
    // The path is that of the damaged file itself, so the message leads to the cause and not just
    // to the device.
    EXPECT_NE(said.find(Path(c.file) + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(SetBrightness(50), c.setFails ? 0 : 1);
  }
  // The last case removed the whole backlight folder. Rebuilding comes before arming the failure,
  // so nothing read during setup can use it up.
  SetUp();
  // Fails the next whole-file read with EACCES. Setting a level reads max_brightness first, so
  // that is the path expected in the message.
  ASSERT_TRUE(sim::FailHostCall("ReadWholeFile", 1, EACCES));
  testing::internal::CaptureStderr();
  EXPECT_EQ(SetBrightness(50), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(Path(folder + "max_brightness") +
                                                        ": Permission denied"),
            std::string::npos);
}

TEST_F(LinuxBackend, DisplayPowerIsTheBacklightsBlPower) {
  auto videoPower = Export<HAL_BOOL()>("HAL_Get_Video_Power");
  const std::string blPower = "sys/class/backlight/acpi_video0/bl_power";
  struct Case {
    const char* found;
    HAL_BOOL powered;
  } reads[] = {{"0\n", 1}, {"4\n", 0}, {"1\n", 0}};
  // Only "0" means powered; "1" is a blanking value the library does not write itself, and it must
  // still read as off.
  for (const Case& c : reads) {
    Write(blPower, c.found);
    EXPECT_EQ(videoPower(), c.powered) << c.found;
  }
  Write(blPower, "0\n");
  Export<void()>("HAL_Video_PowerOff")();
  EXPECT_EQ(Read(blPower), "4\n");
  EXPECT_EQ(Read("sys/class/backlight/acpi_video0/brightness"), "0\n");  // the backlight off too
  EXPECT_EQ(Export<HAL_BOOL()>("HAL_Video_PowerOnIfOff")(), 1);
  EXPECT_EQ(Read(blPower), "0\n");  // standby lights it
  // The brightness from before the power-off is back, not the 0 written in between.
  EXPECT_EQ(Read("sys/class/backlight/acpi_video0/brightness"), "7\n");

  // A backlight without a power switch: the driver has no power control, so nothing changes.
  Remove(blPower);
  EXPECT_EQ(videoPower(), 0);
  Export<void()>("HAL_Video_PowerOff")();
  // Attributes are opened without being created, so switching off must not leave a bl_power file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(Path(blPower)));
  // The backlight is left alone as well: the power-off does not go halfway when there is no
  // switch.
  EXPECT_EQ(Read("sys/class/backlight/acpi_video0/brightness"), "7\n");
}

TEST_F(LinuxBackend, SdCidComesFromTheCardWithTheHalsCrc) {
  struct Case {
    const char* mmc;  // "" = the first SD card
    HAL_BOOL found;
    const char* text;
  } cases[] = {
      {"", 1,
       "5656485349"
       "4D3031100000000101"
       "8193"},  // the CRC byte missing
      {"mmc2:bbbb", 1,
       "5656485349"
       "4D3031100000000101"
       "8193"},  // the CRC byte given
      {"mmc0:0001", 1, "150100424A5444520212345678A11239"},
      {"mmc9:none", 0, ""},
  };
  // The first card's file ends in 00 where 93 is expected, so the last byte has to be computed.
  // The eMMC is passed over in the search but accepted when the profile names it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mmc);
    hardware_.mmc = c.mmc;
    UseHardware();
    // Room for 32 digits and the terminator. The text put in beforehand shows that a failed call
    // empties the buffer and does not merely leave it alone.
    char text[33] = "untouched";
    EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(text), c.found);
    EXPECT_STREQ(text, c.text);
  }
  hardware_.mmc = "";
  UseHardware();
  // Breaks the first SD card while a good second one remains: the call must fail with the reason
  // and not quietly give the other card's CID.
  Write("sys/bus/mmc/devices/mmc1:aaaa/cid", "5656\n");
  char text[33];
  testing::internal::CaptureStderr();
  EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(text), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(Path("sys/bus/mmc/devices/mmc1:aaaa/cid") +
                                                        ": '5656' is not 32 hexadecimal digits"),
            std::string::npos);
  Remove("sys/bus/mmc/devices/mmc1:aaaa");
  Remove("sys/bus/mmc/devices/mmc2:bbbb");
  EXPECT_EQ(Export<HAL_BOOL(char*)>("HAL_GetSDCID")(text), 0);  // only the eMMC is left
}

TEST_F(LinuxBackend, UsbStatusFollowsTheControllerOrElseAUsbPowerSupply) {
  struct Case {
    const char* udcState;      // null: no controller
    const char* supplyOnline;  // null: no USB power supply
    int32_t status;
  } cases[] = {
      {"configured\n", nullptr, 3}, {"addressed\n", nullptr, 3},    {"powered\n", nullptr, 1},
      {"suspended\n", "1\n", 1},    {"not attached\n", nullptr, 0}, {nullptr, "1\n", 3},
      {nullptr, "0\n", 0},          {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.udcState ? c.udcState : "-") +
                 (c.supplyOnline ? c.supplyOnline : "-"));
    // Both sources are cleared first, because a null in a case means that the source is absent.
    Remove("sys/class/udc");
    Remove("sys/class/power_supply");
    if (c.udcState != nullptr) Write("sys/class/udc/ci_hdrc.0/state", c.udcState);
    // A supply that is not USB is present in each case and must not be taken for one, as the last
    // case with status 0 shows.
    Write("sys/class/power_supply/BAT0/type", "Battery\n");
    if (c.supplyOnline != nullptr) {
      Write("sys/class/power_supply/usb/type", "USB\n");
      Write("sys/class/power_supply/usb/online", c.supplyOnline);
    }
    EXPECT_EQ(Export<int32_t()>("HAL_GetUSBStatus")(), c.status);
    // Bit 2 of the status marks the PC cable: status 3 gives 1, status 1 gives 0.
    EXPECT_EQ(Export<HAL_BOOL()>("HAL_GetUSBCablePC")(), (c.status & 2) != 0 ? 1 : 0);
  }
  Remove("sys/class/udc/ci_hdrc.0/state");
  // An unrelated attribute makes the controller's folder exist without its state file. That counts
  // as a failure to be reported, unlike a missing controller, which simply gives status 0.
  Write("sys/class/udc/ci_hdrc.0/maximum_speed", "high-speed\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Export<int32_t()>("HAL_GetUSBStatus")(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(Path("sys/class/udc/ci_hdrc.0/state")),
            std::string::npos);
}

TEST_F(LinuxBackend, AFunctionModeBindsItsGadgetToTheController) {
  auto setMode = Export<int32_t(uint8_t)>("HAL_SetUSBMode");
  auto getMode = Export<HAL_BOOL()>("HAL_GetUSBMode");
  const std::string serial = "sys/kernel/config/usb_gadget/serial/UDC";
  const std::string storage = "sys/kernel/config/usb_gadget/storage/UDC";
  struct Case {
    uint8_t mode;
    int32_t result;
    const char* serialUdc;
    const char* storageUdc;
    HAL_BOOL active;
  } cases[] = {
      {1, 1, "ci_hdrc.0\n", "\n", 1}, {1, 1, "ci_hdrc.0\n", "\n", 1},
      {2, 1, "\n", "ci_hdrc.0\n", 1}, {0, 1, "\n", "\n", 0},
      {0, 1, "\n", "\n", 0},          {3, 0, "\n", "\n", 0},  // no gadget serves mode 3
  };
  // The cases run in order on one tree, each starting from the bindings the previous one left.
  // They cover repeating a mode, moving from serial to storage, which must release the first
  // gadget, switching off twice, and a refused mode that binds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(setMode(c.mode), c.result);
    EXPECT_EQ(Read(serial), c.serialUdc);
    EXPECT_EQ(Read(storage), c.storageUdc);
    EXPECT_EQ(getMode(), c.active);
  }
  // A gadget some other program bound reads back as its mode.
  Write(storage, "ci_hdrc.0\n");
  // The last mode set successfully was 0, so this answer must come from the UDC files and not from
  // a remembered mode.
  EXPECT_EQ(getMode(), 1);
  // Without a controller there is nothing to bind to.
  Write(storage, "\n");
  Remove("sys/class/udc");
  EXPECT_EQ(setMode(1), 0);
  // The refused call leaves the gadget unbound, without a partial write.
  EXPECT_EQ(Read(serial), "\n");
}

TEST_F(LinuxBackend, SuspendIsRefusedUnlessTheProfileAllowsIt) {
  // The fixture does not set the permission, so the default applies, and that is to refuse.
  EXPECT_EQ(Export<HAL_BOOL()>("HAL_PowerShutdown")(), 0);
  // The count shows that no suspend was recorded, beyond the call returning 0.
  EXPECT_EQ(sim::Snapshot().suspendCount, 0u);
}

}  // namespace
