// The device's hardware on a Linux host: the sysfs backlight and its bl_power, the USB device
// controller and configfs gadgets, the SD card on the MMC bus, and suspend through the login
// manager. Each device is found on first use and kept; every failure is reported once and given
// back with its reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/hardware.h"
#include "platform/linux/backlight.h"
#include "platform/linux/found_once.h"
#include "platform/linux/settings.h"
#include "platform/linux/usb.h"

namespace linuxhw {

class LinuxHardware final : public hw::Hardware {
 public:
  explicit LinuxHardware(Settings settings);

  Result<uint32_t> HighestBacklightLevel() override;
  Result<uint32_t> BacklightLevel() override;
  Result<void> SetBacklightLevel(uint32_t level) override;
  bool HasDisplayPowerControl() override;
  Result<uint32_t> DisplayPower() override;
  Result<void> SetDisplayPower(uint32_t state) override;
  Result<void> OpenUsbDevice() override;
  Result<int32_t> UsbStatus() override;
  Result<uint32_t> UsbFunctionMode() override;
  Result<void> SetUsbFunctionMode(uint32_t mode) override;
  Result<void> EnableUsbFunction() override;
  Result<hw::SdCid> SdCardCid() override;
  Result<bool> Suspend() override;
  std::string Describe() override;

 private:
  const Settings settings_;
  FoundOnce<BacklightDevice> backlight_;
  FoundOnce<UsbGadgets> gadgets_;
  FoundOnce<UsbPort> usbPort_;
  FoundOnce<std::string> sdCard_;
  // The mode SetUsbFunctionMode chose, put in force by EnableUsbFunction.
  std::atomic<uint32_t> chosenUsbMode_{0};
};

}  // namespace linuxhw
