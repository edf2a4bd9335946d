// The display driver: one screen context; escape 8 answers whether an escape is implemented,
// 0x1803 and 0x1804 set and read the power state when the driver has power control. The power
// state is the simulated device's, or on the Linux back-end the backlight's bl_power.
#include "platform/ce/display.h"

#include <cstring>
#include <string>

#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/linux/backlight.h"
#include "platform/linux/hardware_tree.h"
#include "runtime/byte_order.h"

namespace ce {

struct DeviceContext {};

namespace {

DeviceContext g_screen;
constexpr int kPowerRecordSize = static_cast<int>(PowerRecord::kSize);

// The escape's answer for a change on the host's hardware: 1, or an error with the reason
// reported.
int HostAnswer(const Result<bool>& change) {
  if (linuxhw::ValueOr(change, false)) return 1;
  SetLastError(kErrorGenFailure);
  return -1;
}

}  // namespace

HDC GetDC(HWND window) {
  bool fails = sim::BeginCall("GetDC", window == nullptr ? "screen" : "window");
  if (fails || window != nullptr) {
    SetLastError(fails ? kErrorGenFailure : kErrorInvalidParameter);
    return nullptr;
  }
  return &g_screen;
}

int ReleaseDC(HWND, HDC context) {
  sim::BeginCall("ReleaseDC", context == &g_screen ? "screen" : "unknown");
  return context == &g_screen ? 1 : 0;
}

int ExtEscape(HDC context, int escape, int inputSize, const char* input, int outputSize,
              char* output) {
  // The journal shows a power record as {size, version, state}, a 4-byte input as its code.
  std::string args = sim::HexArg(static_cast<uint32_t>(escape));
  if (input != nullptr && inputSize >= kPowerRecordSize) {
    args += ", {" + std::to_string(LoadLe32(input)) + ", " + std::to_string(LoadLe32(input + 4)) +
            ", " + std::to_string(LoadLe32(input + 8)) + "}";
  } else if (input != nullptr && inputSize >= 4) {
    args += ", " + sim::HexArg(LoadLe32(input));
  }
  if (sim::BeginCall("ExtEscape", args)) {
    SetLastError(kErrorGenFailure);
    return -1;
  }
  if (context != &g_screen) {
    SetLastError(kErrorInvalidHandle);
    return -1;
  }
  sim::DeviceAccess access;
  const bool onLinux = access.state().platform == sim::Platform::kLinux;
  const sim::LinuxHardware& hardware = access.state().linuxHardware;
  auto escapeOn = [&](sim::DeviceState& device) -> int {
    switch (escape) {
      case kQueryEscSupport: {
        if (input == nullptr || inputSize < 4) break;
        uint32_t asked = LoadLe32(input);
        if (asked == kQueryEscSupport) return 1;
        if (asked == kSetPowerManagement || asked == kGetPowerManagement) {
          bool control = onLinux ? linuxhw::HasDisplayPower(hardware) : device.displayPowerControl;
          return control ? 1 : 0;
        }
        return 0;
      }
      case kSetPowerManagement: {
        if (!onLinux && !device.displayPowerControl) return 0;
        if (input == nullptr || inputSize < kPowerRecordSize) break;
        uint32_t state = PowerRecord::StateIn(input);
        if (!PowerRecord::Holds(input) || state < kDisplayOn || state > kDisplayOff) break;
        if (onLinux) return HostAnswer(linuxhw::SetDisplayPower(hardware, state));
        device.displayPower = state;
        return 1;
      }
      case kGetPowerManagement: {
        if (!onLinux && !device.displayPowerControl) return 0;
        if (output == nullptr || outputSize < kPowerRecordSize) break;
        uint32_t state = device.displayPower;
        if (onLinux) {
          Result<uint32_t> read = linuxhw::DisplayPower(hardware);
          if (!read) return HostAnswer(Failure{read.error()});
          state = *read;
        }
        std::memcpy(output, PowerRecord(state).bytes, PowerRecord::kSize);
        return 1;
      }
      default:
        return 0;
    }
    SetLastError(kErrorInvalidParameter);
    return -1;
  };
  int result = escapeOn(access.state());
  // A power state the device could not store in its state file was not set.
  if (!access.Commit()) {
    SetLastError(kErrorGenFailure);
    return -1;
  }
  return result;
}

}  // namespace ce
