// What a getter export costs against the hardware it reads: HAL_GetBrightness and HAL_GetUSBStatus
// on the Linux back-end over a fake sysfs tree, and HAL_GetBrightness on the simulated device with
// a shared state file, each beside one open, read and close of the attribute on the same tree
// (the least a reading of the hardware can cost).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "platform/device/profile.h"
#include "platform/nav61csapi/nav61csapi.h"

namespace {

namespace fs = std::filesystem;

// The fake tree, made once for the process and removed at its end.
class Tree {
 public:
  Tree() {
    char pattern[] = "/tmp/vorelhal-bench-XXXXXX";
    root_ = mkdtemp(pattern) != nullptr ? pattern : "";
    Write("sys/class/backlight/panel/type", "raw\n");
    Write("sys/class/backlight/panel/max_brightness", "1023\n");
    Write("sys/class/backlight/panel/brightness", "455\n");
    Write("sys/class/backlight/panel/bl_power", "0\n");
    Write("sys/class/udc/ci_hdrc.0/state", "configured\n");
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream(Path(relative)) << text;
  }
  std::string root_;
};

const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

void StartFrom(const std::string& profile, benchmark::State& state) {
  sim::ProfileResult parsed = sim::ParseProfile(profile, "bench");
  if (!parsed.problems.empty()) state.SkipWithError(parsed.problems.front().c_str());
  sim::ResetTo(parsed.state);
  // The device layer as HAL_INIT opens it, which it does once a process.
  if (usbOpenDevice() == 0) state.SkipWithError("the device layer did not open");
}

// Runs `getter` in the timed loop once it gave `expected`.
template <class Getter>
void Measure(benchmark::State& state, Getter getter, int32_t expected) {
  if (getter() != expected) state.SkipWithError("the getter did not read the tree");
  for (auto _ : state) benchmark::DoNotOptimize(getter());
}

void StartOnLinux(benchmark::State& state) {
  StartFrom("platform = linux\nlinux.root = " + TheTree().Path("") + "\n", state);
}

void BrightnessLinux(benchmark::State& state) {
  StartOnLinux(state);
  Measure(state, HAL_GetBrightness, 45);  // 455 of 1023 is level 4
}

void UsbStatusLinux(benchmark::State& state) {
  StartOnLinux(state);
  Measure(state, HAL_GetUSBStatus, 3);
}

void BrightnessSharedState(benchmark::State& state) {
  StartFrom("state = " + TheTree().Path("device.state") + "\n", state);
  Measure(state, HAL_GetBrightness, 56);  // the simulated device's level 5
}

// One reading of the attribute at `relative`, as cheap as the host makes it.
void AttributeRead(benchmark::State& state, const char* relative) {
  std::string path = TheTree().Path(relative);
  char buffer[4097];
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
    close(fd);
  }
}

}  // namespace

BENCHMARK(BrightnessLinux)->Name("hal_getter/brightness_linux/ours");
BENCHMARK_CAPTURE(AttributeRead, brightness, "sys/class/backlight/panel/brightness")
    ->Name("hal_getter/brightness_linux/attribute_read");
BENCHMARK(UsbStatusLinux)->Name("hal_getter/usb_status_linux/ours");
BENCHMARK_CAPTURE(AttributeRead, usb_state, "sys/class/udc/ci_hdrc.0/state")
    ->Name("hal_getter/usb_status_linux/attribute_read");
BENCHMARK(BrightnessSharedState)->Name("hal_getter/brightness_shared_state/ours");
BENCHMARK_CAPTURE(AttributeRead, brightness, "sys/class/backlight/panel/brightness")
    ->Name("hal_getter/brightness_shared_state/attribute_read");

BENCHMARK_MAIN();
