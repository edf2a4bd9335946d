// Readings come through WithDevice and changes through ChangeDevice, so a shared state file is
// loaded and stored as for any access; a change the file could not store fails with that reason
// (the state file has reported the cause).
#include "platform/device/simulated_hardware.h"

#include <string>

#include "platform/device/device.h"

namespace sim {
namespace {

const Failure kNotStored{"the device state could not be stored"};

class SimulatedHardware final : public hw::Hardware {
 public:
  Result<uint32_t> HighestBacklightLevel() override { return kHighestBacklightLevel; }
  Result<uint32_t> BacklightLevel() override {
    return WithDevice([](const DeviceState& s) { return s.backlightLevel; });
  }
  Result<void> SetBacklightLevel(uint32_t level) override {
    return Change([level](DeviceState& s) { s.backlightLevel = level; });
  }

  bool HasDisplayPowerControl() override {
    return WithDevice([](const DeviceState& s) { return s.displayPowerControl; });
  }
  Result<uint32_t> DisplayPower() override {
    return WithDevice([](const DeviceState& s) { return s.displayPower; });
  }
  Result<void> SetDisplayPower(uint32_t state) override {
    return Change([state](DeviceState& s) { s.displayPower = state; });
  }

  Result<void> OpenUsbDevice() override {
    return WithDevice([](const DeviceState& s) -> Result<void> {
      if (!s.usbOpenSucceeds) {
        return Failure{"the USB device layer does not open (usb.open = fail)"};
      }
      return {};
    });
  }
  Result<int32_t> UsbStatus() override {
    return WithDevice([](const DeviceState& s) { return s.usbStatus; });
  }
  Result<uint32_t> UsbFunctionMode() override {
    return WithDevice([](const DeviceState& s) { return s.usbFunctionMode; });
  }
  Result<void> SetUsbFunctionMode(uint32_t mode) override {
    return Change([mode](DeviceState& s) { s.usbFunctionMode = mode; });
  }
  Result<void> EnableUsbFunction() override { return {}; }

  Result<hw::SdCid> SdCardCid() override {
    return WithDevice([](const DeviceState& s) -> Result<hw::SdCid> {
      if (!s.sdCid) return Failure{"no SD card"};
      return *s.sdCid;
    });
  }

  Result<bool> Suspend() override {
    // The host is never suspended: a granted request is counted.
    return ChangeDevice(
        [](DeviceState& s) -> Result<bool> {
          if (!s.suspendAllowed) return false;
          ++s.suspendCount;
          return true;
        },
        Result<bool>(kNotStored));
  }

  std::string Describe() override { return "simulated"; }

 private:
  template <class F>
  static Result<void> Change(F change) {
    return ChangeDevice(
        [&change](DeviceState& s) -> Result<void> {
          change(s);
          return {};
        },
        Result<void>(kNotStored));
  }
};

}  // namespace

std::shared_ptr<hw::Hardware> MakeSimulatedHardware() {
  return std::make_shared<SimulatedHardware>();
}

}  // namespace sim
