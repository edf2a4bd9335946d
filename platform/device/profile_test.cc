// Tests of the device profile reader: every key, bad lines and files that are not profiles.
#include "platform/device/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/device/state_file.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

namespace {

using sim::DeviceState;
using sim::ParseProfile;

TEST(DeviceProfile, EveryKeyIsRead) {
  auto result = ParseProfile(
      "# a device\n"
      "backlight.level = 9\n"
      "display.power = standby\n"
      "display.power_control = no\n"
      "usb.open = fail\n"
      "usb.status = 3\n"
      "usb.function_mode = 2\n"
      "sd.cid = 035344414747434580DD1C1144011355\n"
      "power.suspend = refuse\n"
      "memory.avail_virtual = 1048575\n"
      "kernel.uuid = 00112233\n"
      "  registry.ident.desc =   Windows CE 4.20 \xE2\x80\x93 Navigator  \r\n",
      "p");
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  const DeviceState& s = result.state;
  EXPECT_EQ(s.backlightLevel, 9u);
  EXPECT_EQ(s.displayPower, hw::kDisplayStandby);
  EXPECT_FALSE(s.displayPowerControl);
  EXPECT_FALSE(s.usbOpenSucceeds);
  EXPECT_EQ(s.usbStatus, 3);
  EXPECT_EQ(s.usbFunctionMode, 2u);
  ASSERT_TRUE(s.sdCid.has_value());
  EXPECT_EQ((*s.sdCid)[0], 0x03);
  EXPECT_EQ((*s.sdCid)[15], 0x55);
  EXPECT_FALSE(s.suspendAllowed);
  EXPECT_EQ(s.memoryAvailVirtual.value, 1048575u);
  EXPECT_EQ(s.kernelUuid.value, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(s.registryIdentDesc.value, "Windows CE 4.20 \xE2\x80\x93 Navigator");
}

TEST(DeviceProfile, NoneRemovesWhatTheHostWouldGive) {
  auto result = ParseProfile("sd.cid = none\nkernel.uuid=none\nregistry.ident.desc=none\n", "p");
  EXPECT_TRUE(result.problems.empty());
  EXPECT_FALSE(result.state.sdCid.has_value());
  EXPECT_EQ(result.state.kernelUuid.source, sim::HostBacked<std::vector<uint8_t>>::Source::kNone);
  EXPECT_EQ(result.state.registryIdentDesc.source, sim::HostBacked<std::string>::Source::kNone);
}

TEST(DeviceProfile, BadLinesAreReportedWithFileAndLineAndKeepTheDefault) {
  struct Case {
    std::string line;
    std::string problem;
  } cases[] = {
      {"backlight.level = 10",
       "dev.txt:2: bad value '10' for backlight.level: expected a level 0..9"},
      {"backlight.level = -1",
       "dev.txt:2: bad value '-1' for backlight.level: expected a level 0..9"},
      {"display.power = dim",
       "dev.txt:2: bad value 'dim' for display.power: expected on, standby, suspend or off"},
      {"usb.open = maybe", "dev.txt:2: bad value 'maybe' for usb.open: expected ok or fail"},
      {"usb.status = 3x", "dev.txt:2: bad value '3x' for usb.status: not an integer"},
      {"usb.status = 4294967296",
       "dev.txt:2: bad value '4294967296' for usb.status: expected a 32-bit integer"},
      {"sd.cid = 0353",
       "dev.txt:2: bad value '0353' for sd.cid: expected 32 hexadecimal digits or none"},
      {"sd.cid = 275048534431364730DA70EC5500F20",
       "dev.txt:2: bad value '275048534431364730DA70EC5500F20' for sd.cid: expected 32 hexadecimal "
       "digits or none"},
      {"memory.avail_virtual = 4294967296",
       "dev.txt:2: bad value '4294967296' for memory.avail_virtual: expected a byte count "
       "0..4294967295 or host"},
      {"kernel.uuid = zz",
       "dev.txt:2: bad value 'zz' for kernel.uuid: expected 1 to 256 hexadecimal bytes, none or "
       "host"},
      {"registry.ident.desc = \xC0\xAF",
       "dev.txt:2: bad value '\xC0\xAF' for registry.ident.desc: expected UTF-8 text of at most "
       "127 bytes"},
      {"registry.ident.desc = " + std::string(128, 'a'),
       "dev.txt:2: bad value '" + std::string(40, 'a') +
           "...' for registry.ident.desc: expected UTF-8 text of at most 127 bytes"},
      {"power.suspend_count = -1",
       "dev.txt:2: bad value '-1' for power.suspend_count: expected a count 0..4294967295"},
      {"usb.status = 3\r4", "dev.txt:2: bad value '3\\r4' for usb.status: expected one line"},
      {"state =", "dev.txt:2: bad value '' for state: expected a file path"},
      {"backlight = 3", "dev.txt:2: unknown key 'backlight'"},
      {"just words", "dev.txt:2: expected key = value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto result = ParseProfile(std::string("# header\n") + c.line + "\n", "dev.txt");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], c.problem);
    DeviceState defaults;
    EXPECT_EQ(result.state.backlightLevel, defaults.backlightLevel);
    EXPECT_EQ(result.state.sdCid, defaults.sdCid);
    EXPECT_EQ(result.state.usbStatus, defaults.usbStatus);
  }
}

// One integer grammar, as on halctl's command line: an optional sign, decimal digits, leading
// zeros decimal; anything else is not an integer, and a number out of range keeps its key's
// message.
TEST(DeviceProfile, IntegersAreASignAndDecimalDigits) {
  struct Case {
    std::string line;
    int32_t usbStatus;    // when taken
    std::string problem;  // when refused
  } cases[] = {
      {"usb.status = 10", 10, ""},
      {"usb.status = +10", 10, ""},
      {"usb.status = 010", 10, ""},
      {"usb.status = -2147483648", -2147483648, ""},
      {"usb.status = 0x10", 0, "p:1: bad value '0x10' for usb.status: not an integer"},
      {"usb.status = 1e1", 0, "p:1: bad value '1e1' for usb.status: not an integer"},
      {"usb.status = +", 0, "p:1: bad value '+' for usb.status: not an integer"},
      {"usb.status = +-1", 0, "p:1: bad value '+-1' for usb.status: not an integer"},
      {"usb.status = 1 0", 0, "p:1: bad value '1 0' for usb.status: not an integer"},
      {"usb.status = 2147483648", 0,
       "p:1: bad value '2147483648' for usb.status: expected a 32-bit integer"},
      {"usb.status = 99999999999999999999", 0,
       "p:1: bad value '99999999999999999999' for usb.status: expected a 32-bit integer"},
      {"usb.function_mode = -1", 0,
       "p:1: bad value '-1' for usb.function_mode: expected an unsigned 32-bit integer"},
      {"backlight.level = +10", 0,
       "p:1: bad value '+10' for backlight.level: expected a level 0..9"},
      {"memory.avail_virtual = hots", 0,
       "p:1: bad value 'hots' for memory.avail_virtual: not an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto result = ParseProfile(c.line + "\n", "p");
    if (c.problem.empty()) {
      EXPECT_TRUE(result.problems.empty());
      EXPECT_EQ(result.state.usbStatus, c.usbStatus);
    } else {
      EXPECT_EQ(result.problems, std::vector<std::string>{c.problem});
    }
  }
  auto signedValues = ParseProfile("backlight.level = +7\npower.suspend_count = +0012\n", "p");
  EXPECT_TRUE(signedValues.problems.empty());
  EXPECT_EQ(signedValues.state.backlightLevel, 7u);
  EXPECT_EQ(signedValues.state.suspendCount, 12u);
}

TEST(DeviceProfile, SettingsReadBackAsTheSameState) {
  DeviceState changed;
  changed.backlightLevel = 2;
  changed.displayPower = hw::kDisplayOff;
  changed.displayPowerControl = false;
  changed.usbOpenSucceeds = false;
  changed.usbStatus = -7;
  changed.usbFunctionMode = 4000000000u;
  changed.sdCid.reset();
  changed.suspendAllowed = false;
  changed.suspendCount = 12;
  changed.memoryAvailVirtual = {sim::HostBacked<uint32_t>::Source::kGiven, 0};
  changed.kernelUuid = {sim::HostBacked<std::vector<uint8_t>>::Source::kGiven, {0xAB, 0x01}};
  changed.registryIdentDesc = {sim::HostBacked<std::string>::Source::kNone, {}};
  for (const DeviceState& state : {DeviceState{}, changed}) {
    std::string text;
    for (const sim::Setting& setting : sim::Settings(state)) {
      text += std::string(setting.key) + " = " + setting.value + "\n";
    }
    SCOPED_TRACE(text);
    auto read = ParseProfile(text, "p");
    EXPECT_TRUE(read.problems.empty());
    std::vector<sim::Setting> again = sim::Settings(read.state);
    std::vector<sim::Setting> expected = sim::Settings(state);
    ASSERT_EQ(again.size(), expected.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].value, expected[i].value);
  }
  EXPECT_EQ(sim::Settings(changed)[10].value, "AB01");
  EXPECT_EQ(sim::Settings(DeviceState{})[9].value, "host");
}

TEST(DeviceProfile, AStateFileIsFoundBesideTheProfile) {
  TempFile relative("state = device.state\n");
  std::string folder = relative.path().substr(0, relative.path().rfind('/'));
  EXPECT_EQ(sim::LoadProfileFile(relative.path()).state.stateFile, folder + "/device.state");
  TempFile absolute("state = /var/tmp/x.state\n");
  EXPECT_EQ(sim::LoadProfileFile(absolute.path()).state.stateFile, "/var/tmp/x.state");
}

// A state file that is the profile would replace the profile with the state's text.
TEST(DeviceProfile, TheProfileItselfIsRefusedAsTheStateFile) {
  TempDir folder;
  std::string profile = folder.File("device.txt");
  ASSERT_EQ(symlink("device.txt", folder.File("alias").c_str()), 0);
  for (const char* state : {"device.txt", "./device.txt", "alias"}) {
    SCOPED_TRACE(state);
    std::string text = std::string("usb.status = 3\nstate = ") + state + "\n";
    FILE* file = std::fopen(profile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    sim::ProfileResult read = sim::LoadProfileFile(profile);
    EXPECT_EQ(read.state.stateFile, "");
    EXPECT_EQ(read.state.usbStatus, 3);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0], profile + ": the state file " + folder.File(state) +
                                    " is the profile itself; the state is this process's own");
  }
}

TEST(DeviceProfile, KernelUuidTakesUpTo256Bytes) {
  std::string bytes256(512, 'a');
  EXPECT_TRUE(ParseProfile("kernel.uuid = " + bytes256, "p").problems.empty());
  EXPECT_EQ(ParseProfile("kernel.uuid = " + bytes256 + "aa", "p").problems.size(), 1u);
}

TEST(DeviceProfile, AByteOrderMarkAndCrLfLineEndsAreRead) {
  auto result =
      ParseProfile("\xEF\xBB\xBFusb.status = 3\r\n# note\r\nbacklight.level = 2\r\n", "p");
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  EXPECT_EQ(result.state.usbStatus, 3);
  EXPECT_EQ(result.state.backlightLevel, 2u);
}

// Only a regular file within the bound is a profile; anything else is refused with the reason, and
// a device that must start anyway starts from the defaults with that one problem.
TEST(DeviceProfile, AFileThatIsNotAProfileIsRefusedWithTheReason) {
  HostileFiles files("usb.status = 3\n");
  struct Case {
    std::string path;
    std::string reason;  // empty: read
  };
  std::vector<Case> cases = {
      {files.regular, ""},
      {files.link, ""},
      {files.directory, files.directory + ": is a directory"},
      {files.fifo, files.fifo + ": not a regular file"},
      {std::string(HostileFiles::kNullDevice), "/dev/null: not a regular file"},
      {files.huge, files.huge + ": too large (over 1048576 bytes)"},
      {files.missing, files.missing + ": No such file or directory"},
      {files.dangling, files.dangling + ": No such file or directory"},
  };
  if (!files.device.empty()) cases.push_back({files.device, files.device + ": not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<sim::ProfileResult> read = sim::ReadProfileFile(c.path);
    ASSERT_EQ(read.ok(), c.reason.empty()) << read.error();
    sim::ProfileResult loaded = sim::LoadProfileFile(c.path);
    if (read.ok()) {
      EXPECT_EQ(read->state.usbStatus, 3);
      EXPECT_TRUE(loaded.problems.empty());
      continue;
    }
    EXPECT_EQ(read.error(), c.reason);
    EXPECT_EQ(loaded.problems, std::vector<std::string>{"cannot read the device profile " +
                                                        c.reason + "; using the defaults"});
    EXPECT_EQ(sim::FormatStateFile(loaded.state), sim::FormatStateFile(DeviceState{}));
  }
}

TEST(DeviceProfile, AnUnreadableFileIsOneProblem) {
  auto result = sim::LoadProfileFile("/nonexistent/profile");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_NE(result.problems[0].find("/nonexistent/profile"), std::string::npos);
  TempFile file("usb.status = 3\n");
  auto read = sim::LoadProfileFile(file.path());
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.state.usbStatus, 3);
}

}  // namespace

namespace {

TEST(DeviceProfile, SerialPortsMapToDevicePathsOfThisProcess) {
  auto result = ParseProfile("serial.com1 = /dev/ttyUSB0\nserial.com9 = /dev/ttyS8\n", "p");
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(result.state.serialPorts,
            (std::map<uint32_t, std::string>{{1, "/dev/ttyUSB0"}, {9, "/dev/ttyS8"}}));
  for (const sim::Setting& setting : sim::Settings(result.state)) {
    EXPECT_FALSE(setting.key.starts_with("serial.")) << "not part of a shared device state";
  }
  EXPECT_EQ(ParseProfile("serial.com2 = ttyUSB1\n", "p").problems.front(),
            "p:1: bad value 'ttyUSB1' for serial.com2: expected an absolute device path");
}

TEST(DeviceProfile, TheLinuxBackEndAndItsHardwareBelongToThisProcess) {
  DeviceState defaults;
  EXPECT_EQ(defaults.platform, sim::Platform::kSimulated);
  EXPECT_EQ(defaults.linuxHardware.root, "/");
  EXPECT_FALSE(defaults.linuxHardware.suspendAllowed);
  auto result = ParseProfile(
      "platform = linux\nlinux.root = /tmp/tree\nlinux.backlight = intel_backlight\n"
      "linux.mmc = mmc0:aaaa\nlinux.suspend = allow\nlinux.usb_mode.1 = serial\n"
      "linux.usb_mode.255 = storage\n",
      "p");
  EXPECT_TRUE(result.problems.empty());
  const linuxhw::Settings& hardware = result.state.linuxHardware;
  EXPECT_EQ(result.state.platform, sim::Platform::kLinux);
  EXPECT_EQ(hardware.root, "/tmp/tree");
  EXPECT_EQ(hardware.backlight, "intel_backlight");
  EXPECT_EQ(hardware.mmc, "mmc0:aaaa");
  EXPECT_TRUE(hardware.suspendAllowed);
  EXPECT_EQ(hardware.usbModeGadgets,
            (std::map<uint32_t, std::string>{{1, "serial"}, {255, "storage"}}));
  for (const sim::Setting& setting : sim::Settings(result.state)) {
    EXPECT_FALSE(setting.key.starts_with("linux.") || setting.key == "platform")
        << "not part of a shared device state";
  }
  struct Case {
    const char* line;
    const char* problem;
  } bad[] = {
      {"platform = real", "p:1: bad value 'real' for platform: expected simulated or linux"},
      {"linux.root = tree",
       "p:1: bad value 'tree' for linux.root: expected an absolute folder path"},
      {"linux.backlight = a/b",
       "p:1: bad value 'a/b' for linux.backlight: expected a device name (no '/')"},
      {"linux.mmc = ..", "p:1: bad value '..' for linux.mmc: expected a device name (no '/')"},
      {"linux.usb_mode.0 = g",
       "p:1: bad value 'g' for linux.usb_mode.0: expected a mode 1..255 in the key"},
      {"linux.usb_mode.256 = g",
       "p:1: bad value 'g' for linux.usb_mode.256: expected a mode 1..255 in the key"},
      {"linux.usb_mode.x = g",
       "p:1: bad value 'g' for linux.usb_mode.x: expected a mode 1..255 in the key"},
      {"linux.suspend = yes", "p:1: bad value 'yes' for linux.suspend: expected allow or refuse"},
  };
  for (const Case& c : bad) {
    auto read = ParseProfile(c.line, "p");
    ASSERT_EQ(read.problems.size(), 1u) << c.line;
    EXPECT_EQ(read.problems.front(), c.problem);
  }
}

}  // namespace
