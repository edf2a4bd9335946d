// The USB device side: the cable from the device controller's state in /sys/class/udc (or, on a
// host without one, a USB power supply), and the function modes as configfs gadgets, mode N being
// the gadget the profile names for it, bound to the controller while the mode is in force.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/settings.h"
#include "runtime/result.h"

namespace linuxhw {

// Status word bits: a cable is attached, and (bit value 2) a PC has enumerated the device.
inline constexpr int32_t kUsbCableAttached = 1;
inline constexpr int32_t kUsbCablePc = 2;

// Where the cable's state is read, found once: the first controller's state, else a USB power
// supply's online flag, else nowhere (a host with neither has no cable).
struct UsbPort {
  enum class Kind { kController, kPowerSupply, kNone };
  Kind kind = Kind::kNone;
  std::string controller;  // the controller's name, for binding gadgets
  std::string attribute;

  bool operator==(const UsbPort&) const = default;
};

// The gadgets of the profile's modes: (mode, path of its UDC file), in mode order.
using UsbGadgets = std::vector<std::pair<uint32_t, std::string>>;

Result<UsbPort> FindUsbPort(const Settings& settings);
Result<UsbGadgets> FindUsbGadgets(const Settings& settings);

Result<int32_t> ReadUsbStatus(const UsbPort& port);

// The mode whose gadget is bound to a controller; 0 when none is.
Result<uint32_t> BoundUsbMode(const UsbGadgets& gadgets);

// Puts `mode` in force: its gadget bound to the port's controller and every other mode's gadget
// unbound; mode 0 unbinds them all.
Result<void> BindUsbMode(const UsbGadgets& gadgets, const UsbPort& port, uint32_t mode);

}  // namespace linuxhw
