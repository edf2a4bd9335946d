// The USB device side: the cable from the device controller's state in /sys/class/udc (or, on a
// host without one, a USB power supply), and the function modes as configfs gadgets, mode N being
// the gadget the profile names for it, bound to the controller while the mode is in force.
#pragma once

#include <cstdint>

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace linuxhw {

// Status word bits: a cable is attached, and (bit value 2) a PC has enumerated the device.
inline constexpr int32_t kUsbCableAttached = 1;
inline constexpr int32_t kUsbCablePc = 2;

Result<int32_t> UsbStatus(const sim::LinuxHardware& hardware);

// The mode whose gadget is bound to a controller; 0 when none is.
Result<uint32_t> UsbFunctionMode(const sim::LinuxHardware& hardware);

// Puts mode `mode` in force: its gadget bound to the first controller and every other mode's
// gadget unbound; mode 0 unbinds them all.
Result<bool> EnableUsbFunction(const sim::LinuxHardware& hardware, uint32_t mode);

}  // namespace linuxhw
