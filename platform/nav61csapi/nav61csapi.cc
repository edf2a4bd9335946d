// The platform library's stand-in over the simulated device. Every call is journalled and can be
// made to fail; USB calls before a successful usbOpenDevice fail, as the device layer is not open,
// and so does a change the device could not store in its state file.
#include "hal/nav61csapi.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/device/device.h"

namespace {

constexpr int32_t kFailed = 0;

// Runs `body` on the device state unless the call is set to fail; journals it either way.
template <class Body>
int32_t Serve(const char* name, const std::string& args, Body body) {
  if (sim::BeginCall(name, args)) return kFailed;
  return sim::ChangeDevice(body, kFailed);
}

}  // namespace

extern "C" {

int32_t usbOpenDevice(void) {
  return Serve("usbOpenDevice", "", [](sim::DeviceState& device) {
    device.usbDeviceOpen = device.usbOpenSucceeds;
    return device.usbDeviceOpen ? 1 : kFailed;
  });
}

int32_t usbCloseDevice(void) {
  return Serve("usbCloseDevice", "", [](sim::DeviceState& device) {
    bool wasOpen = device.usbDeviceOpen;
    device.usbDeviceOpen = false;
    return wasOpen ? 1 : kFailed;
  });
}

int32_t blGetLevel(void) {
  if (sim::BeginCall("blGetLevel", "")) return -1;
  return sim::WithDevice(
      [](sim::DeviceState& device) { return static_cast<int32_t>(device.backlightLevel); });
}

int32_t blSetLevel(uint32_t level) {
  return Serve("blSetLevel", std::to_string(level), [level](sim::DeviceState& device) {
    if (level > NAV61CSAPI_BACKLIGHT_MAX_LEVEL) return kFailed;
    device.backlightLevel = level;
    return 1;
  });
}

int32_t GetSDCID(uint8_t* record) {
  return Serve("GetSDCID", "", [record](sim::DeviceState& device) {
    if (record == nullptr || !device.sdCid) return kFailed;
    std::memset(record, 0, NAV61CSAPI_SDCID_RECORD_SIZE);
    std::reverse_copy(device.sdCid->begin(), device.sdCid->end(), record + NAV61CSAPI_SDCID_OFFSET);
    return 1;
  });
}

int32_t usbGetStatus(void) {
  return Serve("usbGetStatus", "", [](sim::DeviceState& device) {
    return device.usbDeviceOpen ? device.usbStatus : kFailed;
  });
}

int32_t usbGetFunctionMode(void) {
  return Serve("usbGetFunctionMode", "", [](sim::DeviceState& device) {
    return device.usbDeviceOpen ? static_cast<int32_t>(device.usbFunctionMode) : kFailed;
  });
}

int32_t usbSetFunctionMode(uint32_t mode) {
  return Serve("usbSetFunctionMode", std::to_string(mode), [mode](sim::DeviceState& device) {
    if (!device.usbDeviceOpen) return kFailed;
    device.usbFunctionMode = mode;
    return 1;
  });
}

int32_t usbEnableFunction(void) {
  return Serve("usbEnableFunction", "",
               [](sim::DeviceState& device) { return device.usbDeviceOpen ? 1 : kFailed; });
}

}  // extern "C"
