// /sys/class/udc/NAME/state, /sys/class/power_supply/NAME/{type,online} and
// /sys/kernel/config/usb_gadget/NAME/UDC. A gadget is bound by writing a controller's name into
// its UDC file and unbound by writing an empty line; the kernel refuses to bind a bound gadget
// again, so one already bound where it should be is left alone.
#include "platform/linux/usb.h"

#include <string>
#include <vector>

#include "platform/linux/hardware_tree.h"

namespace linuxhw {
namespace {

std::string GadgetUdc(const sim::LinuxHardware& hardware, const std::string& gadget) {
  return HostPath(hardware, "sys/kernel/config/usb_gadget") + "/" + gadget + "/UDC";
}

Result<std::vector<std::string>> Controllers(const sim::LinuxHardware& hardware) {
  return DeviceNames(HostPath(hardware, "sys/class/udc"));
}

// The status a USB power supply gives where there is no controller to ask.
Result<int32_t> PowerSupplyStatus(const sim::LinuxHardware& hardware) {
  std::string supplies = HostPath(hardware, "sys/class/power_supply");
  Result<std::vector<std::string>> names = DeviceNames(supplies);
  if (!names) return 0;  // a host without power supplies has no cable either
  for (const std::string& name : *names) {
    std::string folder = supplies + "/" + name;
    Result<std::string> type = ReadAttribute(folder + "/type");
    if (!type || *type != "USB") continue;
    Result<uint32_t> online = ReadNumber(folder + "/online", 1);
    if (!online) return Failure{online.error()};
    return *online != 0 ? kUsbCableAttached | kUsbCablePc : 0;
  }
  return 0;
}

}  // namespace

Result<int32_t> UsbStatus(const sim::LinuxHardware& hardware) {
  Result<std::vector<std::string>> controllers = Controllers(hardware);
  if (!controllers || controllers->empty()) return PowerSupplyStatus(hardware);
  std::string path = HostPath(hardware, "sys/class/udc") + "/" + controllers->front() + "/state";
  Result<std::string> state = ReadAttribute(path);
  if (!state) return Failure{state.error()};
  if (*state == "configured" || *state == "addressed") return kUsbCableAttached | kUsbCablePc;
  if (*state == "not attached") return 0;
  return kUsbCableAttached;  // powered, default, suspended: a cable, but no PC talking
}

Result<uint32_t> UsbFunctionMode(const sim::LinuxHardware& hardware) {
  for (const auto& [mode, gadget] : hardware.usbModeGadgets) {
    Result<std::string> bound = ReadAttribute(GadgetUdc(hardware, gadget));
    if (!bound) return Failure{bound.error()};
    if (!bound->empty()) return mode;
  }
  return 0;
}

Result<bool> EnableUsbFunction(const sim::LinuxHardware& hardware, uint32_t mode) {
  std::string wanted;
  if (mode != 0) {
    auto found = hardware.usbModeGadgets.find(mode);
    if (found == hardware.usbModeGadgets.end()) {
      return Failure{"USB function mode " + std::to_string(mode) +
                     " has no gadget (linux.usb_mode." + std::to_string(mode) + ")"};
    }
    Result<std::vector<std::string>> controllers = Controllers(hardware);
    if (!controllers) return Failure{controllers.error()};
    if (controllers->empty()) {
      return Failure{HostPath(hardware, "sys/class/udc") + ": no USB device controller"};
    }
    wanted = controllers->front();
  }
  // Every other gadget lets go of the controller first, as it serves one gadget at a time.
  std::string target;
  for (const auto& [gadgetMode, gadget] : hardware.usbModeGadgets) {
    std::string udc = GadgetUdc(hardware, gadget);
    Result<std::string> bound = ReadAttribute(udc);
    if (!bound) return Failure{bound.error()};
    if (gadgetMode == mode) {
      if (*bound == wanted) return true;
      target = udc;
    }
    if (!bound->empty()) {
      Result<bool> unbound = WriteAttribute(udc, "\n");
      if (!unbound) return unbound;
    }
  }
  if (mode == 0) return true;
  return WriteAttribute(target, wanted + "\n");
}

}  // namespace linuxhw
