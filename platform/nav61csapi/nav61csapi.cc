// The platform library's stand-in over the device's hardware, whichever the profile chose. Every
// call is journalled and can be made to fail; USB calls before a successful usbOpenDevice fail,
// as the device layer is not open, and so does a change the hardware did not take.
#include "platform/nav61csapi/nav61csapi.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/device/device.h"
#include "platform/hardware.h"
#include "platform/nav61csapi/backlight_levels.h"

namespace {

constexpr int32_t kFailed = 0;

// 1 when the hardware took a change; kFailed when it did not (it has said why).
int32_t Took(const Result<void>& change) {
  return change ? 1 : kFailed;
}

// Whether this process opened the device layer; a per-process fact kept with the device state.
bool DeviceLayerOpen() {
  return sim::WithDevice([](const sim::DeviceState& device) { return device.usbDeviceOpen; });
}

}  // namespace

extern "C" {

int32_t usbOpenDevice(void) {
  if (sim::BeginCall("usbOpenDevice", "")) return kFailed;
  bool opened = Took(hw::HardwareInForce()->OpenUsbDevice()) != kFailed;
  return sim::ChangeDevice(
      [opened](sim::DeviceState& device) {
        device.usbDeviceOpen = opened;
        return opened ? 1 : kFailed;
      },
      kFailed);
}

int32_t usbCloseDevice(void) {
  if (sim::BeginCall("usbCloseDevice", "")) return kFailed;
  return sim::ChangeDevice(
      [](sim::DeviceState& device) {
        bool wasOpen = device.usbDeviceOpen;
        device.usbDeviceOpen = false;
        return wasOpen ? 1 : kFailed;
      },
      kFailed);
}

int32_t blGetLevel(void) {
  if (sim::BeginCall("blGetLevel", "")) return -1;
  std::shared_ptr<hw::Hardware> hardware = hw::HardwareInForce();
  Result<uint32_t> highest = hardware->HighestBacklightLevel();
  Result<uint32_t> brightness = highest ? hardware->BacklightLevel() : highest.failure();
  if (!brightness) return -1;
  return static_cast<int32_t>(nav61::LevelOfBrightness(*brightness, *highest));
}

int32_t blSetLevel(uint32_t level) {
  if (sim::BeginCall("blSetLevel", std::to_string(level))) return kFailed;
  if (level > nav61::kLevels) return kFailed;
  std::shared_ptr<hw::Hardware> hardware = hw::HardwareInForce();
  Result<uint32_t> highest = hardware->HighestBacklightLevel();
  if (!highest) return kFailed;
  return Took(hardware->SetBacklightLevel(nav61::BrightnessOfLevel(level, *highest)));
}

int32_t GetSDCID(uint8_t* record) {
  if (sim::BeginCall("GetSDCID", "")) return kFailed;
  if (record == nullptr) return kFailed;
  Result<hw::SdCid> cid = hw::HardwareInForce()->SdCardCid();
  if (!cid) return kFailed;
  std::memset(record, 0, NAV61CSAPI_SDCID_RECORD_SIZE);
  std::reverse_copy(cid->begin(), cid->end(), record + NAV61CSAPI_SDCID_OFFSET);
  return 1;
}

int32_t usbGetStatus(void) {
  if (sim::BeginCall("usbGetStatus", "") || !DeviceLayerOpen()) return kFailed;
  Result<int32_t> status = hw::HardwareInForce()->UsbStatus();
  return status ? *status : kFailed;
}

int32_t usbGetFunctionMode(void) {
  if (sim::BeginCall("usbGetFunctionMode", "") || !DeviceLayerOpen()) return kFailed;
  Result<uint32_t> mode = hw::HardwareInForce()->UsbFunctionMode();
  return mode ? static_cast<int32_t>(*mode) : kFailed;
}

int32_t usbSetFunctionMode(uint32_t mode) {
  if (sim::BeginCall("usbSetFunctionMode", std::to_string(mode)) || !DeviceLayerOpen()) {
    return kFailed;
  }
  return Took(hw::HardwareInForce()->SetUsbFunctionMode(mode));
}

int32_t usbEnableFunction(void) {
  // The mode set last takes effect here, so hardware that cannot put it in force fails this call,
  // whose result the caller sees.
  if (sim::BeginCall("usbEnableFunction", "") || !DeviceLayerOpen()) return kFailed;
  return Took(hw::HardwareInForce()->EnableUsbFunction());
}

}  // extern "C"
