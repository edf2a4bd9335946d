// /sys/class/udc/NAME/state, /sys/class/power_supply/NAME/{type,online} and
// /sys/kernel/config/usb_gadget/NAME/UDC. A gadget is bound by writing a controller's name into
// its UDC file and unbound by writing an empty line; the kernel refuses to bind a bound gadget
// again, so one already bound where it should be is left alone.
#include "platform/linux/usb.h"

#include "platform/linux/hardware_tree.h"

namespace linuxhw {
namespace {

// A USB power supply where there is no controller to ask.
UsbPort PowerSupply(const Settings& settings) {
  std::string supplies = HostPath(settings, "sys/class/power_supply");
  Result<std::vector<std::string>> names = DeviceNames(supplies);
  if (!names) return {};  // a host without power supplies has no cable either
  for (const std::string& name : *names) {
    std::string folder = supplies + "/" + name;
    Result<std::string> type = ReadAttribute(folder + "/type");
    if (type && *type == "USB") return {UsbPort::Kind::kPowerSupply, "", folder + "/online"};
  }
  return {};
}

}  // namespace

Result<UsbPort> FindUsbPort(const Settings& settings) {
  Result<void> root = CheckRoot(settings);
  if (!root) return root.failure();
  std::string udc = HostPath(settings, "sys/class/udc");
  Result<std::vector<std::string>> controllers = DeviceNames(udc);
  if (!controllers || controllers->empty()) return PowerSupply(settings);
  const std::string& first = controllers->front();
  return UsbPort{UsbPort::Kind::kController, first, udc + "/" + first + "/state"};
}

Result<UsbGadgets> FindUsbGadgets(const Settings& settings) {
  Result<void> root = CheckRoot(settings);
  if (!root) return root.failure();
  UsbGadgets gadgets;
  std::string folder = HostPath(settings, "sys/kernel/config/usb_gadget");
  for (const auto& [mode, gadget] : settings.usbModeGadgets) {
    gadgets.emplace_back(mode, folder + "/" + gadget + "/UDC");
  }
  return gadgets;
}

Result<int32_t> ReadUsbStatus(const UsbPort& port) {
  switch (port.kind) {
    case UsbPort::Kind::kNone:
      return 0;
    case UsbPort::Kind::kPowerSupply: {
      Result<uint32_t> online = ReadNumber(port.attribute, 1);
      if (!online) return online.failure();
      return *online != 0 ? kUsbCableAttached | kUsbCablePc : 0;
    }
    case UsbPort::Kind::kController:
      break;
  }
  Result<std::string> state = ReadAttribute(port.attribute);
  if (!state) return state.failure();
  // A host that suspended the bus is still the host at the cable's other end.
  if (*state == "configured" || *state == "addressed" || *state == "suspended") {
    return kUsbCableAttached | kUsbCablePc;
  }
  if (*state == "not attached") return 0;
  return kUsbCableAttached;  // attached, powered, default: a cable, but no PC talking
}

Result<uint32_t> BoundUsbMode(const UsbGadgets& gadgets) {
  for (const auto& [mode, udc] : gadgets) {
    Result<std::string> bound = ReadAttribute(udc);
    if (!bound) return bound.failure();
    if (!bound->empty()) return mode;
  }
  return 0;
}

Result<void> BindUsbMode(const UsbGadgets& gadgets, const UsbPort& port, uint32_t mode) {
  std::string wanted;
  std::string target;
  if (mode != 0) {
    for (const auto& [gadgetMode, udc] : gadgets) {
      if (gadgetMode == mode) target = udc;
    }
    if (target.empty()) {
      return Failure{"USB function mode " + std::to_string(mode) +
                         " has no gadget (linux.usb_mode." + std::to_string(mode) + ")",
                     ErrorCode::kNotFound};
    }
    if (port.kind != UsbPort::Kind::kController) {
      return Failure{"no USB device controller", ErrorCode::kNotFound};
    }
    wanted = port.controller;
  }
  // Every other gadget lets go of the controller first, as it serves one gadget at a time.
  for (const auto& [gadgetMode, udc] : gadgets) {
    Result<std::string> bound = ReadAttribute(udc);
    if (!bound) return bound.failure();
    if (gadgetMode == mode && *bound == wanted) return {};
    if (!bound->empty()) {
      Result<void> unbound = WriteAttribute(udc, "\n");
      if (!unbound) return unbound;
    }
  }
  if (mode == 0) return {};
  return WriteAttribute(target, wanted + "\n");
}

}  // namespace linuxhw
