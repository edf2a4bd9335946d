// The backlight and display power of the sysfs backlight class: the device the profile names, or
// the one the kernel documents as preferred by its type (firmware, then platform, then raw; then
// name order). Its bl_power attribute, where it has one, carries the display power state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/settings.h"
#include "runtime/result.h"

namespace linuxhw {

// A backlight found once: its attributes' paths and its range, which the kernel fixes.
struct BacklightDevice {
  std::string name;
  std::string brightness;
  std::string blPower;
  uint32_t max = 0;
  bool hasPower = false;

  bool operator==(const BacklightDevice&) const = default;
};

Result<BacklightDevice> FindBacklight(const Settings& settings);

Result<uint32_t> ReadBrightness(const BacklightDevice& device);
// The one write of a brightness value. The host's refusal of the open or the write is a kSystem
// failure with its errno (EACCES, EROFS: this process may not set it this way).
Result<void> WriteBrightness(const BacklightDevice& device, uint32_t value);

// The display power state (hw::kDisplayOn or hw::kDisplayOff), and setting one of the four.
Result<uint32_t> ReadDisplayPower(const BacklightDevice& device);
Result<void> WriteDisplayPower(const BacklightDevice& device, uint32_t state);

}  // namespace linuxhw
