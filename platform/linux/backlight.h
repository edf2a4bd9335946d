// The backlight and display power of the sysfs backlight class: the device the profile names, or
// the first one in name order. The ten levels of the platform library spread evenly over the
// device's brightness range, and its bl_power attribute carries the display power state.
#pragma once

#include <cstdint>

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace linuxhw {

// The brightness value of `level` (0..9) on a device whose maximum is `max`: round(level*max/9).
uint32_t BrightnessOfLevel(uint32_t level, uint32_t max);
// The level nearest to `brightness` on a device whose maximum is `max`.
uint32_t LevelOfBrightness(uint32_t brightness, uint32_t max);

Result<uint32_t> BacklightLevel(const sim::LinuxHardware& hardware);
Result<bool> SetBacklightLevel(const sim::LinuxHardware& hardware, uint32_t level);

// Whether the backlight device has a power switch at all.
bool HasDisplayPower(const sim::LinuxHardware& hardware);
// The display power state (ce::kDisplayOn or ce::kDisplayOff) and setting one of the four.
Result<uint32_t> DisplayPower(const sim::LinuxHardware& hardware);
Result<bool> SetDisplayPower(const sim::LinuxHardware& hardware, uint32_t state);

}  // namespace linuxhw
