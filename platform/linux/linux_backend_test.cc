// The Linux back-end through the real libVorelHAL.so: a profile that chooses it points the exports
// at a fake sysfs and configfs tree, and one table of export calls shows each reaching the tree
// (the back-end's own behaviour is tested on its implementation).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hal/vorelhal.h"
#include "testing/hal_test.h"

namespace {

class LinuxBackend : public HalTest {
 protected:
  void SetUp() override {
    HalTest::SetUp();
    Write("sys/class/backlight/panel/type", "raw\n");
    Write("sys/class/backlight/panel/max_brightness", "1023\n");
    Write("sys/class/backlight/panel/brightness", "0\n");
    Write("sys/class/backlight/panel/bl_power", "0\n");
    Write("sys/bus/mmc/devices/mmc0:aaaa/type", "SDcombo\n");
    Write("sys/bus/mmc/devices/mmc0:aaaa/cid", "56564853494D30311000000001018100\n");
    Write("sys/class/udc/ci_hdrc.0/state", "suspended\n");
    Write("sys/kernel/config/usb_gadget/serial/UDC", "\n");
    ASSERT_NO_FATAL_FAILURE(StartFromProfile("platform = linux\nlinux.root = " + tree_.path() +
                                             "\nlinux.usb_mode.1 = serial\n"));
    ASSERT_EQ(Export<HAL_BOOL()>("HAL_INIT")(), 1);
  }

  std::string Path(const std::string& relative) const { return tree_.path() + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative)) << text;
  }
  // An attribute's value as the back-end reads it: its first line (a write does not truncate).
  std::string Value(const std::string& relative) const {
    std::string text = ReadFileOrFail(Path(relative));
    return text.substr(0, text.find('\n'));
  }

  TempDir tree_;
};

TEST_F(LinuxBackend, EachExportReachesTheTree) {
  const std::string brightness = "sys/class/backlight/panel/brightness";
  struct Case {
    const char* what;
    std::function<int64_t()> call;
    int64_t result;
    std::string file = {};  // empty: nothing to look at
    std::string value = {};
  } cases[] = {
      {"set 100%", [this] { return Export<int32_t(int32_t)>("HAL_SetBrightness")(100); }, 1,
       brightness, "1023"},
      {"get", [this] { return Export<int32_t()>("HAL_GetBrightness")(); }, 100},
      {"set 12%", [this] { return Export<int32_t(int32_t)>("HAL_SetBrightness")(12); }, 1,
       brightness, "114"},
      {"display off",
       [this] {
         Export<void()>("HAL_Video_PowerOff")();
         return int64_t{Export<HAL_BOOL()>("HAL_Get_Video_Power")()};
       },
       0, "sys/class/backlight/panel/bl_power", "4"},
      {"display on again", [this] { return Export<HAL_BOOL()>("HAL_Video_PowerOnIfOff")(); }, 1,
       brightness, "114"},
      {"suspended bus", [this] { return Export<HAL_BOOL()>("HAL_GetUSBCablePC")(); }, 1},
      {"mode 1", [this] { return Export<int32_t(uint8_t)>("HAL_SetUSBMode")(1); }, 1,
       "sys/kernel/config/usb_gadget/serial/UDC", "ci_hdrc.0"},
      {"mode read", [this] { return Export<HAL_BOOL()>("HAL_GetUSBMode")(); }, 1},
      {"combo card",
       [this] {
         char text[33] = "";
         HAL_BOOL found = Export<HAL_BOOL(char*)>("HAL_GetSDCID")(text);
         return found != 0 && std::string(text) == "56564853494D30311000000001018193" ? 1 : 0;
       },
       1},
      {"suspend not allowed", [this] { return Export<HAL_BOOL()>("HAL_PowerShutdown")(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.result);
    if (!c.file.empty()) {
      EXPECT_EQ(Value(c.file), c.value);
    }
  }
}

// An application started with VORELHAL_LOG hears the back-end's problems where it chose: here on
// standard error or not at all, beside the application's own line there.
TEST(DiagnosticsOfAnApplication, VorelhalLogChoosesWhereAProblemIsSaid) {
  TempDir tree;
  TempFile profile("platform = linux\nlinux.root = " + tree.path() + "\n");
  const std::string problem = tree.path() + "/sys/class/backlight: No such file or directory\n";
  const std::string own = "application error\n";
  struct Case {
    const char* setting;
    std::string said;
  } cases[] = {
      {"-u VORELHAL_LOG", problem + own},
      {"VORELHAL_LOG=stderr", problem + own},
      {"VORELHAL_LOG=off", own},
      {"VORELHAL_LOG=loud",
       "VORELHAL_LOG: \"loud\" is not stderr, syslog or off; diagnostics go to standard error\n" +
           problem + own},
  };
  const std::string library = VORELHAL_LIBRARY;
  const std::string folder = library.substr(0, library.rfind('/'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ShellRun run = RunShell(std::string("env ") + c.setting + " VORELHAL_DEVICE=" + profile.path() +
                            " " HAL_APPLICATION " " + folder + " 2>&1 >/dev/null");
    EXPECT_EQ(run.output, c.said);
  }
}

}  // namespace
