// The platform library's stand-in over the simulated device, or over the host's own hardware when
// the profile chooses the Linux back-end. Every call is journalled and can be made to fail; USB
// calls before a successful usbOpenDevice fail, as the device layer is not open, and so does a
// change the device could not store in its state file or the host's hardware did not take.
#include "hal/nav61csapi.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/device/device.h"
#include "platform/linux/backlight.h"
#include "platform/linux/hardware_tree.h"
#include "platform/linux/sd_card.h"
#include "platform/linux/usb.h"

namespace {

constexpr int32_t kFailed = 0;

// Runs `body` on the device state unless the call is set to fail; journals it either way.
template <class Body>
int32_t Serve(const char* name, const std::string& args, Body body) {
  if (sim::BeginCall(name, args)) return kFailed;
  return sim::ChangeDevice(body, kFailed);
}

bool OnLinux(const sim::DeviceState& device) {
  return device.platform == sim::Platform::kLinux;
}

// 1 when the host's hardware took a change; kFailed, with the reason reported, when it did not.
int32_t Took(const Result<bool>& change) {
  return linuxhw::ValueOr(change, false) ? 1 : kFailed;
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
  return sim::WithDevice([](sim::DeviceState& device) {
    if (!OnLinux(device)) return static_cast<int32_t>(device.backlightLevel);
    return static_cast<int32_t>(
        linuxhw::ValueOr(linuxhw::BacklightLevel(device.linuxHardware), uint32_t{0xFFFFFFFF}));
  });
}

int32_t blSetLevel(uint32_t level) {
  return Serve("blSetLevel", std::to_string(level), [level](sim::DeviceState& device) {
    if (level > NAV61CSAPI_BACKLIGHT_MAX_LEVEL) return kFailed;
    if (OnLinux(device)) return Took(linuxhw::SetBacklightLevel(device.linuxHardware, level));
    device.backlightLevel = level;
    return 1;
  });
}

int32_t GetSDCID(uint8_t* record) {
  return Serve("GetSDCID", "", [record](sim::DeviceState& device) {
    if (record == nullptr) return kFailed;
    std::optional<sim::SdCid> cid = device.sdCid;
    if (OnLinux(device)) {
      Result<sim::SdCid> read = linuxhw::SdCardCid(device.linuxHardware);
      cid = read ? std::optional(*read) : std::nullopt;
      if (!read) linuxhw::ReportProblem(read.error());
    }
    if (!cid) return kFailed;
    std::memset(record, 0, NAV61CSAPI_SDCID_RECORD_SIZE);
    std::reverse_copy(cid->begin(), cid->end(), record + NAV61CSAPI_SDCID_OFFSET);
    return 1;
  });
}

int32_t usbGetStatus(void) {
  return Serve("usbGetStatus", "", [](sim::DeviceState& device) {
    if (!device.usbDeviceOpen) return kFailed;
    if (OnLinux(device)) return linuxhw::ValueOr(linuxhw::UsbStatus(device.linuxHardware), kFailed);
    return device.usbStatus;
  });
}

int32_t usbGetFunctionMode(void) {
  return Serve("usbGetFunctionMode", "", [](sim::DeviceState& device) {
    if (!device.usbDeviceOpen) return kFailed;
    uint32_t mode = OnLinux(device)
                        ? linuxhw::ValueOr(linuxhw::UsbFunctionMode(device.linuxHardware), 0u)
                        : device.usbFunctionMode;
    return static_cast<int32_t>(mode);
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
  // On the host the mode set last takes effect here, so a gadget that cannot be bound fails this
  // call, whose result the caller sees.
  return Serve("usbEnableFunction", "", [](sim::DeviceState& device) {
    if (!device.usbDeviceOpen) return kFailed;
    if (!OnLinux(device)) return 1;
    return Took(linuxhw::EnableUsbFunction(device.linuxHardware, device.usbFunctionMode));
  });
}

}  // extern "C"
