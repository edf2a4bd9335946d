// Tests of the Linux back-end's implementation on a kernel-shaped fake tree: class folders whose
// entries are links into sys/devices, as the kernel makes them, with the attributes the drivers
// give. Results are checked with their reasons; the host-call table fails or replaces calls.
#include "platform/linux/linux_hardware.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/hardware.h"
#include "platform/host/host_calls.h"
#include "runtime/diagnostics.h"
#include "testing/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test builds its own small sysfs and configfs tree in a temporary folder and points the
// back-end's root at it. Tests change files under sys/devices, while the back-end reaches them
// through the class folder's links.
class LinuxHardwareTest : public ::testing::Test {
 protected:
  // The table of host calls is shared by the whole process, so a call that one test replaced or
  // made to fail must not reach the next.
  void TearDown() override { ce::RestoreHostCalls(); }

  std::string Path(const std::string& relative) const { return tree_.path() + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const {
    // Makes the parent folders, so a test can name a path in an empty tree. Unlike the back-end's
    // own write, the stream truncates and leaves no older tail.
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream(Path(relative)) << text;
  }
  std::string Read(const std::string& relative) const { return ReadFileOrFail(Path(relative)); }
  // An attribute's value as the back-end reads it: the first line (a write does not truncate).
  std::string Value(const std::string& relative) const {
    std::string text = Read(relative);
    return text.substr(0, text.find('\n'));
  }
  // Given a link, this removes the link and not what it leads to; a path that is not there is no
  // error.
  void Remove(const std::string& relative) const { fs::remove_all(Path(relative)); }

  // A device folder under sys/devices with `attributes`, linked from `classFolder`/`name`.
  void Device(const std::string& classFolder, const std::string& name,
              const std::map<std::string, std::string>& attributes) const {
    std::string device = "sys/devices/platform/" + name;
    for (const auto& [attribute, value] : attributes) Write(device + "/" + attribute, value);
    fs::create_directories(Path(classFolder));
    // The link is relative, as in "../../devices/platform/panel" seen from sys/class/backlight.
    // Making it throws when the name is already there, which is why loops over cases clear "sys"
    // first.
    fs::create_symlink(fs::relative(Path(device), Path(classFolder)),
                       Path(classFolder + "/" + name));
  }
  // The brightness starts at 3, which later checks rely on as the untouched value; a test that
  // passes a max below 3 would make it unreadable.
  void Backlight(const std::string& name, const std::string& type, uint32_t max = 15) const {
    std::map<std::string, std::string> attributes = {
        {"max_brightness", std::to_string(max) + "\n"}, {"brightness", "3\n"}, {"bl_power", "0\n"}};
    // An empty type leaves the file out altogether, which is how a case gets a device of unknown
    // type.
    if (!type.empty()) attributes["type"] = type + "\n";
    Device("sys/class/backlight", name, attributes);
  }
  void Card(const std::string& name, const std::string& type, const std::string& cid) const {
    Device("sys/bus/mmc/devices", name, {{"type", type + "\n"}, {"cid", cid + "\n"}});
  }

  // The object holds mutexes and functions that captured its address, so it cannot be moved.
  // Returning it as a temporary builds it directly in the caller's variable; a named local here
  // would not compile.
  linuxhw::LinuxHardware Hardware(linuxhw::Settings settings = {}) const {
    settings.root = tree_.path();
    return linuxhw::LinuxHardware(settings);
  }

  TempDir tree_;
};

// Success gives a fixed text, so a comparison with an expected reason fails readably instead of
// asking a success for its error.
template <class T>
std::string ErrorOf(const Result<T>& result) {
  return result ? "no failure" : result.error();
}

TEST_F(LinuxHardwareTest, TheBacklightIsChosenByTypeThenName) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> types;  // name -> type ("" none)
    const char* named;                         // linux.backlight
    const char* chosen;
  } cases[] = {
      {"firmware over an earlier raw",
       {{"acpi_raw", "raw"}, {"zz_firmware", "firmware"}},
       "",
       "zz_firmware"},
      {"platform over raw", {{"a", "raw"}, {"b", "platform"}}, "", "b"},
      {"firmware over platform", {{"a", "platform"}, {"b", "firmware"}}, "", "b"},
      {"raw over an unknown type", {{"a", ""}, {"b", "raw"}}, "", "b"},
      {"name order within a type", {{"b", "raw"}, {"a", "raw"}}, "", "a"},
      {"the profile's choice", {{"a", "raw"}, {"b", "firmware"}}, "a", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("sys");
    for (const auto& [name, type] : c.types) Backlight(name, type);
    linuxhw::Settings settings;
    settings.backlight = c.named;
    linuxhw::LinuxHardware hardware = Hardware(settings);
    // The closing parenthesis ends the name, so "backlight a)" is not found in the description of
    // a device whose name merely starts with "a".
    EXPECT_NE(hardware.Describe().find("backlight " + std::string(c.chosen) + ")"),
              std::string::npos)
        << hardware.Describe();
    ASSERT_TRUE(hardware.SetBacklightLevel(9));
    // Every backlight starts at 3, so a 9 in the chosen device's file shows that the write went
    // there.
    EXPECT_EQ(Value("sys/devices/platform/" + std::string(c.chosen) + "/brightness"), "9");
  }
}

TEST_F(LinuxHardwareTest, BrightnessIsReadAndWrittenInTheBacklightsOwnRange) {
  Backlight("intel_backlight", "raw", 1023);
  linuxhw::LinuxHardware hardware = Hardware();
  EXPECT_EQ(*hardware.HighestBacklightLevel(), 1023u);
  EXPECT_EQ(*hardware.BacklightLevel(), 3u);
  ASSERT_TRUE(hardware.SetBacklightLevel(1000));
  EXPECT_EQ(*hardware.BacklightLevel(), 1000u);
  // Two bytes, "7\n", go over the five of "1000\n" and leave the last three, "00\n", in place.
  ASSERT_TRUE(hardware.SetBacklightLevel(7));
  // Written in place, as sysfs takes it: the older value's tail stays after the line.
  EXPECT_EQ(Read("sys/devices/platform/intel_backlight/brightness"), "7\n00\n");
  EXPECT_EQ(*hardware.BacklightLevel(), 7u);
  // 1024 is the first value out of range; it is refused before the file is touched, and the
  // message gives the class path the back-end uses, not the one under sys/devices.
  EXPECT_EQ(
      ErrorOf(hardware.SetBacklightLevel(1024)),
      Path("sys/class/backlight/intel_backlight/brightness") + ": 1024 above the maximum 1023");
}

TEST_F(LinuxHardwareTest, AnUnusableBacklightFailsWithThePathAndTheReason) {
  // The same device by two paths: the cases change its files under sys/devices, and the failures
  // name the class path through which the back-end opened them.
  const std::string folder = "sys/devices/platform/panel/";
  const std::string seen = "sys/class/backlight/panel/";
  struct Case {
    const char* what;
    std::string file;
    const char* content;  // null: the file is removed
    std::string reason;
  } cases[] = {
      {"no maximum", folder + "max_brightness", nullptr,
       Path(seen + "max_brightness") + ": No such file or directory"},
      {"zero maximum", folder + "max_brightness", "0\n",
       Path(seen + "max_brightness") + ": 0 gives no range"},
      {"above the maximum", folder + "brightness", "16\n",
       Path(seen + "brightness") + ": '16' is not a number 0..15"},
      {"not a number", folder + "brightness", "bright\n",
       Path(seen + "brightness") + ": 'bright' is not a number 0..15"},
      {"a folder for an attribute", folder + "brightness", nullptr,
       Path(seen + "brightness") + ": is a directory"},
      {"no backlight at all", "sys/class/backlight", nullptr,
       Path("sys/class/backlight") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("sys");
    Backlight("panel", "raw");
    if (c.content == nullptr) {
      Remove(c.file);
      // A folder can be opened for reading, so this failure comes from the check of the file's
      // kind after the open and not from the open itself.
      if (std::string(c.what) == "a folder for an attribute") fs::create_directory(Path(c.file));
    } else {
      Write(c.file, c.content);
    }
    // A fresh object for each case, since an earlier one would keep the device and the maximum it
    // had found.
    linuxhw::LinuxHardware hardware = Hardware();
    EXPECT_EQ(ErrorOf(hardware.BacklightLevel()), c.reason);
  }
}

// An application that repeats a failing call hears its reason once, and again when it changes.
TEST_F(LinuxHardwareTest, AProblemIsSaidThroughTheSinkOnceWhileItStaysTheSame) {
  DiagnosticCapture said;
  linuxhw::LinuxHardware hardware = Hardware();
  // The tree is still empty, so each of the three calls looks for a device and fails alike; one
  // line is expected for all of them.
  for (int call = 0; call < 3; ++call) EXPECT_FALSE(hardware.BacklightLevel());
  // A failed search is not kept, so the same object finds this backlight on its next call. The
  // maximum is 15, which makes the 16 written below unreadable as a level.
  Backlight("panel", "raw");
  Write("sys/devices/platform/panel/brightness", "16\n");
  EXPECT_FALSE(hardware.BacklightLevel());
  // With the whole tree gone the repeated search fails too, and the first failure is the one
  // given: the last line names the brightness file and not the missing class folder.
  Remove("sys");
  EXPECT_FALSE(hardware.BacklightLevel());
  const std::string brightness = Path("sys/class/backlight/panel/brightness");
  // Five failing calls give three lines, one for each change of the reason.
  EXPECT_EQ(said.Text(), Path("sys/class/backlight") + ": No such file or directory\n" +
                             brightness + ": '16' is not a number 0..15\n" + brightness +
                             ": No such file or directory\n");
}

TEST_F(LinuxHardwareTest, AWriteFollowsNoLinkAndTruncatesNothing) {
  Backlight("panel", "raw");
  const std::string brightness = "sys/devices/platform/panel/brightness";
  Write("home/user/notes.txt", "my notes\n");
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a link to a user's file",
       [&] { fs::create_symlink(Path("home/user/notes.txt"), Path(brightness)); },
       ": a symbolic link, not an attribute"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", Path(brightness)); },
       ": a symbolic link, not an attribute"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(Path(brightness).c_str(), 0600), 0); },
       ": not a regular file"},
  };
  linuxhw::LinuxHardware hardware = Hardware();
  ASSERT_TRUE(hardware.BacklightLevel());  // found while it was a plain attribute
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the later cases this takes away the link the case before made, and leaves the notes it
    // pointed to alone.
    Remove(brightness);
    c.make();
    // The failed write starts a new search, which does not read brightness and so finds an equal
    // device. The write is therefore not repeated and its own reason comes back.
    EXPECT_EQ(ErrorOf(hardware.SetBacklightLevel(4)),
              Path("sys/class/backlight/panel/brightness") + c.reason);
    // Checked after each case, as an open that truncated through the link would empty the notes
    // even if the write then failed.
    EXPECT_EQ(Read("home/user/notes.txt"), "my notes\n");
  }
}

// The file (by its inode) that the host reports as user 4242's, as on a shared machine.
struct stat g_foreign {};

// Asks the real call first and changes nothing but the owner, and that for one file. The file is
// matched by device and inode, so it is recognised by whatever path it is reached; a link and its
// target stay distinct, because the flags are passed on.
int StatWithAForeignFile(int dir, const char* path, struct stat* info, int flags) {
  int answered = ::fstatat(dir, path, info, flags);
  if (answered == 0 && info->st_dev == g_foreign.st_dev && info->st_ino == g_foreign.st_ino) {
    info->st_uid = 4242;
  }
  return answered;
}

TEST_F(LinuxHardwareTest, ARootOfAnotherUserIsRefused) {
  Backlight("panel", "raw");
  fs::create_directories(Path("elsewhere"));
  // The link leads back to the tree's own root, so the same backlight can be reached through a
  // root that is itself a link.
  fs::create_symlink(tree_.path(), Path("elsewhere/link"));
  struct Case {
    const char* what;
    std::string root;
    std::string foreign;  // the file user 4242 owns
    bool refused;
  } cases[] = {
      {"the folder", tree_.path(), tree_.path(), true},
      {"a link to a folder of ours", Path("elsewhere/link"), Path("elsewhere/link"), true},
      {"our link to the folder", Path("elsewhere/link"), tree_.path(), true},
      {"our link to our folder", Path("elsewhere/link"), Path("elsewhere"), false},
  };
  // One replacement serves all cases; what changes from case to case is the file held in
  // g_foreign.
  ce::Host().fstatat.Replace(StatWithAForeignFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses lstat so that a link is recorded as itself: the second case needs the link to be
    // foreign while the folder behind it stays ours.
    ASSERT_EQ(lstat(c.foreign.c_str(), &g_foreign), 0);
    linuxhw::Settings settings;
    settings.root = c.root;
    linuxhw::LinuxHardware hardware(settings);
    std::string reason = ErrorOf(hardware.BacklightLevel());
    // In the allowed case the foreign folder lies on the way to the link but is neither the link
    // nor its target, and those two are what the root check looks at.
    if (!c.refused) {
      EXPECT_EQ(reason, "no failure");
      continue;
    }
    EXPECT_EQ(reason, "linux.root " + c.root +
                          ": belongs to user 4242, neither this process's user (" +
                          std::to_string(geteuid()) + ") nor root, so it is not used");
    // The root is refused for the other devices as well. For the USB status this tells the refusal
    // apart from an empty tree, which gives a successful 0.
    EXPECT_FALSE(hardware.SdCardCid());
    EXPECT_FALSE(hardware.UsbStatus());
    EXPECT_FALSE(hardware.UsbFunctionMode());
  }
}

TEST_F(LinuxHardwareTest, DisplayPowerIsTheBacklightsBlPower) {
  Backlight("panel", "raw");
  const std::string blPower = "sys/devices/platform/panel/bl_power";
  linuxhw::LinuxHardware hardware = Hardware();
  EXPECT_TRUE(hardware.HasDisplayPowerControl());
  // The "1" is neither of the two values the back-end writes; it reads as off because "0" alone
  // means on.
  for (auto [found, state] : {std::pair{"0\n", hw::kDisplayOn}, std::pair{"4\n", hw::kDisplayOff},
                              std::pair{"1\n", hw::kDisplayOff}}) {
    Write(blPower, found);
    EXPECT_EQ(*hardware.DisplayPower(), state) << found;
  }
  // The file holds "1" when this loop starts, and the order of states makes the values go 4, 0, 4,
  // 0. Each write thus changes the file, and one that did nothing would be noticed.
  for (auto [state, written] :
       {std::pair{hw::kDisplaySuspend, "4"}, std::pair{hw::kDisplayStandby, "0"},
        std::pair{hw::kDisplayOff, "4"}, std::pair{hw::kDisplayOn, "0"}}) {
    ASSERT_TRUE(hardware.SetDisplayPower(state));
    EXPECT_EQ(Value(blPower), written) << state;
  }
  Remove(blPower);
  // Needs a new object: the first one keeps the answer from when it found the backlight, while
  // bl_power was still there.
  EXPECT_FALSE(Hardware().HasDisplayPowerControl());
}

TEST_F(LinuxHardwareTest, SdCardsWithACidAreSdAndSdCombo) {
  const std::string cid = "56564853494D30311000000001018193";
  struct Case {
    const char* what;
    std::map<std::string, std::string> cards;  // name -> type
    const char* named;                         // linux.mmc
    bool found;
  } cases[] = {
      {"an SD card", {{"mmc0:aaaa", "SD"}}, "", true},
      {"a combo card", {{"mmc0:aaaa", "SDcombo"}}, "", true},
      {"an eMMC and an SDIO function", {{"mmc0:0001", "MMC"}, {"mmc1:0001", "SDIO"}}, "", false},
      {"an eMMC named", {{"mmc0:0001", "MMC"}}, "mmc0:0001", true},
      {"a name with no card", {{"mmc0:aaaa", "SD"}}, "mmc9:none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("sys");
    for (const auto& [name, type] : c.cards) Card(name, type, cid);
    linuxhw::Settings settings;
    settings.mmc = c.named;
    Result<hw::SdCid> read = Hardware(settings).SdCardCid();
    // Stops the test on a mismatch, since the value read below exists only on success.
    ASSERT_EQ(static_cast<bool>(read), c.found) << ErrorOf(read);
    if (c.found) {
      // The first two hexadecimal digits, "56", make the first byte.
      EXPECT_EQ((*read)[0], 0x56);
    }
  }
  Remove("sys");
  // Four digits instead of 32: the card is found by its type, and it is the reading of its cid
  // that fails.
  Card("mmc0:aaaa", "SD", "5656");
  EXPECT_EQ(ErrorOf(Hardware().SdCardCid()),
            Path("sys/bus/mmc/devices/mmc0:aaaa/cid") + ": '5656' is not 32 hexadecimal digits");
}

TEST_F(LinuxHardwareTest, DevicesAreFoundOnceAndAgainWhenTheyChange) {
  Backlight("panel", "raw");
  Card("mmc0:aaaa", "SD", "56564853494D30311000000001018193");
  linuxhw::LinuxHardware hardware = Hardware();
  // These first calls do the searching; the object keeps both devices for what follows.
  ASSERT_TRUE(hardware.BacklightLevel());
  ASSERT_TRUE(hardware.SdCardCid());
  // No folder is listed again while the devices stay.
  ASSERT_TRUE(ce::FindHostCall("opendir"));
  // A search lists the class folder, so with opendir failing, the successes below must come from
  // the devices already kept.
  ce::FindHostCall("opendir")->FailFrom(1, EIO);
  EXPECT_EQ(*hardware.BacklightLevel(), 3u);
  EXPECT_TRUE(hardware.SdCardCid());
  // The next search has to list folders again, so the failing call must be undone before the card
  // is changed.
  ce::RestoreHostCalls();
  // Another card in its place is found on the first call that misses the old one.
  Remove("sys/bus/mmc/devices/mmc0:aaaa");
  // The cid under the old name can no longer be read, so the call searches again, finds a
  // different name and is tried once more on the new card.
  Card("mmc0:bbbb", "SD", "27504853443332471000000001018100");
  Result<hw::SdCid> read = hardware.SdCardCid();
  ASSERT_TRUE(read) << read.error();
  // The new card's cid starts with "27" and the old one's with "56", so the first byte tells which
  // was read.
  EXPECT_EQ((*read)[0], 0x27);
}

TEST_F(LinuxHardwareTest, ThreadsFindAndReadTheDevicesAtOnce) {
  Backlight("panel", "raw");
  Card("mmc0:aaaa", "SD", "56564853494D30311000000001018193");
  // Nothing is found yet when the threads start, so their first calls may search at the same time.
  // The lock covers just the keeping and fetching of the device, not the search or the read.
  linuxhw::LinuxHardware hardware = Hardware();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Result<uint32_t> level = hardware.BacklightLevel();
        // The threads only count what went wrong, in an atomic; the one check is made after they
        // have ended.
        if (!level || *level != 3 || !hardware.SdCardCid()) ++wrong;
      }
    });
  }
  // The threads use the object and the counter by reference, so they must end before either is
  // read or destroyed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LinuxHardwareTest, UsbStatusFollowsTheControllerOrElseAUsbPowerSupply) {
  struct Case {
    const char* udcState;      // null: no controller
    const char* supplyOnline;  // null: no USB power supply
    int32_t status;
  } cases[] = {
      {"configured", nullptr, 3}, {"addressed", nullptr, 3},    {"suspended", "1", 3},
      {"powered", nullptr, 1},    {"not attached", nullptr, 0}, {nullptr, "1", 3},
      {nullptr, "0", 0},          {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.udcState ? c.udcState : "-") + "/" +
                 (c.supplyOnline ? c.supplyOnline : "-"));
    Remove("sys");
    if (c.udcState != nullptr) {
      Device("sys/class/udc", "ci_hdrc.0", {{"state", std::string(c.udcState) + "\n"}});
    }
    // A supply of another type is present in every case, so the status must come from the USB one;
    // where that is missing and there is no controller, the answer is 0.
    Device("sys/class/power_supply", "BAT0", {{"type", "Battery\n"}});
    if (c.supplyOnline != nullptr) {
      Device("sys/class/power_supply", "usb",
             {{"type", "USB\n"}, {"online", std::string(c.supplyOnline) + "\n"}});
    }
    Result<int32_t> status = Hardware().UsbStatus();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, c.status);
  }
  Remove("sys");
  // The controller's folder is there but has no state file. That is a failure with its path, not
  // the 0 given when there is no controller.
  Device("sys/class/udc", "ci_hdrc.0", {{"maximum_speed", "high-speed\n"}});
  EXPECT_EQ(ErrorOf(Hardware().UsbStatus()),
            Path("sys/class/udc/ci_hdrc.0/state") + ": No such file or directory");
}

TEST_F(LinuxHardwareTest, AFunctionModeBindsItsGadgetToTheController) {
  Device("sys/class/udc", "ci_hdrc.0", {{"state", "configured\n"}});
  const std::string serial = "sys/kernel/config/usb_gadget/serial/UDC";
  const std::string storage = "sys/kernel/config/usb_gadget/storage/UDC";
  Write(serial, "\n");
  Write(storage, "\n");
  linuxhw::Settings settings;
  // Modes 1 and 2 have a gadget and mode 3 has none, which gives the last case its failure; mode 0
  // needs no entry, as it unbinds.
  settings.usbModeGadgets = {{1, "serial"}, {2, "storage"}};
  linuxhw::LinuxHardware hardware = Hardware(settings);
  struct Case {
    uint32_t mode;
    bool enabled;
    const char* serialUdc;
    const char* storageUdc;
    uint32_t inForce;
  } cases[] = {
      {1, true, "ci_hdrc.0", "", 1}, {1, true, "ci_hdrc.0", "", 1}, {2, true, "", "ci_hdrc.0", 2},
      {0, true, "", "", 0},          {3, false, "", "", 0},  // no gadget serves mode 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Choosing a mode merely stores it, so this succeeds even for mode 3; the gadgets change, or
    // the failure shows, when the function is enabled.
    ASSERT_TRUE(hardware.SetUsbFunctionMode(c.mode));
    EXPECT_EQ(static_cast<bool>(hardware.EnableUsbFunction()), c.enabled);
    // The cases build on one another: mode 2 must release the serial gadget that mode 1 bound, and
    // mode 0 leaves both empty for the failing mode 3.
    EXPECT_EQ(Value(serial), c.serialUdc);
    EXPECT_EQ(Value(storage), c.storageUdc);
    EXPECT_EQ(*hardware.UsbFunctionMode(), c.inForce);
  }
  // A gadget some other program bound reads back as its mode.
  Write(storage, "ci_hdrc.0\n");
  // The mode last chosen through this object is 3, so the 2 can only come from the gadget's file.
  EXPECT_EQ(*hardware.UsbFunctionMode(), 2u);
  // Without a controller there is nothing to bind to.
  Write(storage, "\n");
  Remove("sys/class/udc");
  // The earlier object still keeps the controller it found, so a new one is needed to search and
  // find none.
  linuxhw::LinuxHardware noController = Hardware(settings);
  ASSERT_TRUE(noController.SetUsbFunctionMode(1));
  EXPECT_EQ(ErrorOf(noController.EnableUsbFunction()), "no USB device controller");
  // The failure comes before a gadget is written, so the serial one stays unbound.
  EXPECT_EQ(Value(serial), "");
}

TEST_F(LinuxHardwareTest, SuspendIsRefusedUnlessTheProfileAllowsIt) {
  // Without leave from the profile the call returns before it asks the login manager, so this test
  // cannot suspend the machine it runs on. The answer is a success that holds false, not a
  // failure.
  Result<bool> suspended = Hardware().Suspend();
  ASSERT_TRUE(suspended);
  EXPECT_FALSE(*suspended);
}

}  // namespace
