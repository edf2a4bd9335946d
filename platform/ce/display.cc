// The display driver: one screen context; escape 8 answers whether an escape is implemented,
// 0x1803 and 0x1804 set and read the power state when the driver has power control. The power
// state and the control are the device hardware's.
#include "platform/ce/display.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/hardware.h"
#include "runtime/byte_order.h"

namespace ce {

struct DeviceContext {};

namespace {

DeviceContext g_screen;
constexpr int kPowerRecordSize = static_cast<int>(PowerRecord::kSize);

// The escape's answer for a change of the display's power: 1, or an error when the hardware did
// not take it (it has said why).
int Answer(const Result<void>& change) {
  if (change) return 1;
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
  std::shared_ptr<hw::Hardware> hardware = hw::HardwareInForce();
  switch (escape) {
    case kQueryEscSupport: {
      if (input == nullptr || inputSize < 4) break;
      uint32_t asked = LoadLe32(input);
      if (asked == kQueryEscSupport) return 1;
      if (asked == kSetPowerManagement || asked == kGetPowerManagement) {
        return hardware->HasDisplayPowerControl() ? 1 : 0;
      }
      return 0;
    }
    case kSetPowerManagement: {
      if (!hardware->HasDisplayPowerControl()) return 0;
      if (input == nullptr || inputSize < kPowerRecordSize) break;
      uint32_t state = PowerRecord::StateIn(input);
      if (!PowerRecord::Holds(input) || state < kDisplayOn || state > kDisplayOff) break;
      return Answer(hardware->SetDisplayPower(state));
    }
    case kGetPowerManagement: {
      if (!hardware->HasDisplayPowerControl()) return 0;
      if (output == nullptr || outputSize < kPowerRecordSize) break;
      Result<uint32_t> state = hardware->DisplayPower();
      if (!state) return Answer(state.failure());
      std::memcpy(output, PowerRecord(*state).bytes, PowerRecord::kSize);
      return 1;
    }
    default:
      return 0;
  }
  SetLastError(kErrorInvalidParameter);
  return -1;
}

}  // namespace ce
