// The Linux back-end's answers, each a found device and one attribute: the parts below find the
// devices and read or write their files; this one keeps what was found and reports failures.
#include "platform/linux/linux_hardware.h"

#include <cerrno>
#include <utility>

#include "platform/linux/hardware_tree.h"
#include "platform/linux/login_manager.h"
#include "platform/linux/sd_card.h"

namespace linuxhw {

LinuxHardware::LinuxHardware(Settings settings)
    : settings_(std::move(settings)),
      backlight_([this] { return FindBacklight(settings_); }),
      gadgets_([this] { return FindUsbGadgets(settings_); }),
      usbPort_([this] { return FindUsbPort(settings_); }),
      sdCard_([this] { return FindSdCard(settings_); }) {}

Result<uint32_t> LinuxHardware::HighestBacklightLevel() {
  return Reported(backlight_.With(
      [](const BacklightDevice& device) -> Result<uint32_t> { return device.max; }));
}

Result<uint32_t> LinuxHardware::BacklightLevel() {
  return Reported(backlight_.With(ReadBrightness));
}

Result<void> LinuxHardware::SetBacklightLevel(uint32_t level) {
  return Reported(backlight_.With([level](const BacklightDevice& device) -> Result<void> {
    Result<void> written = WriteBrightness(device, level);
    int hostError = written.systemError();
    if (written || (hostError != EACCES && hostError != EPERM && hostError != EROFS)) {
      return written;
    }
    // An ordinary user may not write sysfs: the login manager sets the level for the user of the
    // caller's session, as desktop programs change brightness.
    Result<void> asked = SetBrightnessThroughLoginManager(device.name, level);
    if (asked) return asked;
    return written.failure(written.error() + "; " + asked.error());
  }));
}

bool LinuxHardware::HasDisplayPowerControl() {
  Result<bool> control = backlight_.With(
      [](const BacklightDevice& device) -> Result<bool> { return device.hasPower; });
  return control && *control;
}

Result<uint32_t> LinuxHardware::DisplayPower() {
  return Reported(backlight_.With(ReadDisplayPower));
}

Result<void> LinuxHardware::SetDisplayPower(uint32_t state) {
  return Reported(backlight_.With(
      [state](const BacklightDevice& device) { return WriteDisplayPower(device, state); }));
}

Result<void> LinuxHardware::OpenUsbDevice() {
  // The controller is the kernel's and always there; a missing one shows in each call.
  return {};
}

Result<int32_t> LinuxHardware::UsbStatus() {
  return Reported(usbPort_.With(ReadUsbStatus));
}

Result<uint32_t> LinuxHardware::UsbFunctionMode() {
  return Reported(gadgets_.With(BoundUsbMode));
}

Result<void> LinuxHardware::SetUsbFunctionMode(uint32_t mode) {
  chosenUsbMode_.store(mode);
  return {};
}

Result<void> LinuxHardware::EnableUsbFunction() {
  uint32_t mode = chosenUsbMode_.load();
  return Reported(gadgets_.With([this, mode](const UsbGadgets& gadgets) {
    return usbPort_.With(
        [&gadgets, mode](const UsbPort& port) { return BindUsbMode(gadgets, port, mode); });
  }));
}

Result<hw::SdCid> LinuxHardware::SdCardCid() {
  return Reported(sdCard_.With(ReadSdCid));
}

Result<bool> LinuxHardware::Suspend() {
  if (!settings_.suspendAllowed) return false;
  return Reported(SuspendThroughLoginManager());
}

std::string LinuxHardware::Describe() {
  std::string text = "linux (hardware under " + settings_.root + ", ";
  Result<std::string> name = backlight_.With(
      [](const BacklightDevice& device) -> Result<std::string> { return device.name; });
  return text + (name ? "backlight " + *name : "no backlight: " + name.error()) + ")";
}

}  // namespace linuxhw
