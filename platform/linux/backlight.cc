// Backlight levels over /sys/class/backlight/NAME/{brightness,max_brightness,bl_power}. The
// rounding both ways makes a level read back unchanged whenever the maximum is 9 or more; below
// that several levels share a brightness and the nearest one reads back.
#include "platform/linux/backlight.h"

#include <limits>
#include <string>

#include "hal/nav61csapi.h"
#include "platform/ce/display.h"
#include "platform/linux/hardware_tree.h"

namespace linuxhw {
namespace {

// Turns the ten backlight levels into a device's own brightness units and back, and maps the
// display power states to its power attribute. Level calls get the folder and maximum from
// BrightnessRange, power calls need only DeviceFolder. Nothing is cached: each call finds the
// device again, so a changed profile or maximum counts at once. A failure at any step is passed up
// as text that names what went wrong.
constexpr uint32_t kLevels = NAV61CSAPI_BACKLIGHT_MAX_LEVEL;
// bl_power values: the framebuffer blanking states "unblank" and "powerdown".
constexpr std::string_view kPowerUnblank = "0";
constexpr std::string_view kPowerDown = "4";

// A device named by the profile is not looked for here; if it is missing, the first attribute read
// or opened reports it.
Result<std::string> DeviceFolder(const sim::LinuxHardware& hardware) {
  std::string classFolder = HostPath(hardware, "sys/class/backlight");
  if (!hardware.backlight.empty()) return classFolder + "/" + hardware.backlight;
  Result<std::vector<std::string>> names = DeviceNames(classFolder);
  if (!names) return Failure{names.error()};
  if (names->empty()) return Failure{classFolder + ": no backlight device"};
  return classFolder + "/" + names->front();
}

struct Range {
  std::string folder;
  uint32_t max;
};

Result<Range> BrightnessRange(const sim::LinuxHardware& hardware) {
  Result<std::string> folder = DeviceFolder(hardware);
  if (!folder) return Failure{folder.error()};
  Result<uint32_t> max =
      ReadNumber(*folder + "/max_brightness", std::numeric_limits<int32_t>::max());
  if (!max) return Failure{max.error()};
  // Zero must stop here, since LevelOfBrightness divides by the maximum.
  if (*max == 0) return Failure{*folder + "/max_brightness: 0 gives no range"};
  return Range{*folder, *max};
}

}  // namespace

// Adding half the divisor rounds to nearest: level 5 of maximum 15 gives (150 + 9) / 18 = 8. The
// product is taken in 64 bits because it can exceed 32.
uint32_t BrightnessOfLevel(uint32_t level, uint32_t max) {
  return static_cast<uint32_t>((uint64_t{level} * max * 2 + kLevels) / (2 * kLevels));
}

// Needs a `max` above zero. A tie goes to the higher level: brightness 1 of maximum 2 gives (18 +
// 2) / 4 = 5, though level 4 is as near.
uint32_t LevelOfBrightness(uint32_t brightness, uint32_t max) {
  return static_cast<uint32_t>((uint64_t{brightness} * kLevels * 2 + max) / (uint64_t{max} * 2));
}

Result<uint32_t> BacklightLevel(const sim::LinuxHardware& hardware) {
  Result<Range> range = BrightnessRange(hardware);
  if (!range) return Failure{range.error()};
  // Values above the maximum are refused, which keeps the resulting level within 0..9.
  Result<uint32_t> brightness = ReadNumber(range->folder + "/brightness", range->max);
  if (!brightness) return Failure{brightness.error()};
  return LevelOfBrightness(*brightness, range->max);
}

Result<bool> SetBacklightLevel(const sim::LinuxHardware& hardware, uint32_t level) {
  if (level > kLevels) return Failure{"backlight level " + std::to_string(level) + " above 9"};
  Result<Range> range = BrightnessRange(hardware);
  if (!range) return Failure{range.error()};
  return WriteAttribute(range->folder + "/brightness",
                        std::to_string(BrightnessOfLevel(level, range->max)) + "\n");
}

bool HasDisplayPower(const sim::LinuxHardware& hardware) {
  return static_cast<bool>(DisplayPower(hardware));
}

Result<uint32_t> DisplayPower(const sim::LinuxHardware& hardware) {
  Result<std::string> folder = DeviceFolder(hardware);
  if (!folder) return Failure{folder.error()};
  Result<std::string> power = ReadAttribute(*folder + "/bl_power");
  if (!power) return Failure{power.error()};
  // Anything but "0" counts as off, including blanking values that SetDisplayPower does not write.
  return *power == kPowerUnblank ? ce::kDisplayOn : ce::kDisplayOff;
}

Result<bool> SetDisplayPower(const sim::LinuxHardware& hardware, uint32_t state) {
  if (state < ce::kDisplayOn || state > ce::kDisplayOff) {
    return Failure{"display power state " + std::to_string(state) + " outside 1..4"};
  }
  Result<std::string> folder = DeviceFolder(hardware);
  if (!folder) return Failure{folder.error()};
  // The attribute holds only lit or dark, so standby reads back as on and suspend as off.
  bool lit = state == ce::kDisplayOn || state == ce::kDisplayStandby;
  return WriteAttribute(*folder + "/bl_power",
                        std::string(lit ? kPowerUnblank : kPowerDown) + "\n");
}

}  // namespace linuxhw
