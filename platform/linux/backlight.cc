// /sys/class/backlight/NAME/{type,brightness,max_brightness,bl_power}. The type ranks follow the
// kernel's guidance to user space: a firmware interface knows the panel best, a platform driver
// next, and a raw register interface last; a device without a known type comes after those.
#include "platform/linux/backlight.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware.h"
#include "platform/linux/hardware_tree.h"

namespace linuxhw {
namespace {

// bl_power values: the framebuffer blanking states "unblank" and "powerdown".
constexpr std::string_view kPowerUnblank = "0";
constexpr std::string_view kPowerDown = "4";

// The position is the rank: "firmware" is 0, "raw" is 2, and the size, 3, stands for a type that
// is not in the list.
constexpr std::array<std::string_view, 3> kPreferredTypes = {"firmware", "platform", "raw"};

// A type that cannot be read counts as unknown and gets rank 3 rather than failing the search.
size_t TypeRank(const std::string& folder) {
  Result<std::string> type = ReadAttribute(folder + "/type");
  size_t rank = 0;
  while (rank < kPreferredTypes.size() && (!type || *type != kPreferredTypes[rank])) ++rank;
  return rank;
}

Result<std::string> ChosenName(const Settings& settings, const std::string& classFolder) {
  // The profile's name is taken without a look at the folder; a wrong one fails in FindBacklight,
  // when its max_brightness is read.
  if (!settings.backlight.empty()) return settings.backlight;
  Result<std::vector<std::string>> names = DeviceNames(classFolder);
  if (!names) return names.failure();
  if (names->empty()) return Failure{classFolder + ": no backlight device", ErrorCode::kNotFound};
  // Names come in order, so the first of the best rank wins a tie.
  const std::string* best = nullptr;
  // Starts at 4, one above the worst rank of 3, so even a device of unknown type is taken and best
  // is not null after the loop.
  size_t bestRank = kPreferredTypes.size() + 1;
  for (const std::string& name : *names) {
    size_t rank = TypeRank(classFolder + "/" + name);
    if (rank < bestRank) {
      best = &name;
      bestRank = rank;
    }
  }
  return *best;
}

}  // namespace

Result<BacklightDevice> FindBacklight(const Settings& settings) {
  // Comes before the first read below the root, so nothing of a refused root is opened.
  Result<void> root = CheckRoot(settings);
  if (!root) return root.failure();
  std::string classFolder = HostPath(settings, "sys/class/backlight");
  Result<std::string> name = ChosenName(settings, classFolder);
  if (!name) return name.failure();
  std::string folder = classFolder + "/" + *name;
  Result<uint32_t> max =
      ReadNumber(folder + "/max_brightness", std::numeric_limits<int32_t>::max());
  if (!max) return max.failure();
  // Zero passes ReadNumber as a valid number, so it needs a refusal of its own.
  if (*max == 0) {
    return Failure{folder + "/max_brightness: 0 gives no range", ErrorCode::kInvalidInput};
  }
  BacklightDevice device{*name, folder + "/brightness", folder + "/bl_power", *max, false};
  // A missing or unreadable bl_power does not fail the finding; it just leaves the backlight
  // without power control.
  device.hasPower = static_cast<bool>(ReadAttribute(device.blPower));
  return device;
}

Result<uint32_t> ReadBrightness(const BacklightDevice& device) {
  return ReadNumber(device.brightness, device.max);
}

Result<void> WriteBrightness(const BacklightDevice& device, uint32_t value) {
  if (value > device.max) {
    return Failure{device.brightness + ": " + std::to_string(value) + " above the maximum " +
                       std::to_string(device.max),
                   ErrorCode::kInvalidInput};
  }
  // The newline ends the value: the file is not truncated, and ReadAttribute stops at the first
  // line, so leftover digits are not read.
  return WriteAttribute(device.brightness, std::to_string(value) + "\n");
}

Result<uint32_t> ReadDisplayPower(const BacklightDevice& device) {
  Result<std::string> power = ReadAttribute(device.blPower);
  if (!power) return power.failure();
  // A value other than "0" reads as off, so "1" gives kDisplayOff just as "4" does.
  return *power == kPowerUnblank ? hw::kDisplayOn : hw::kDisplayOff;
}

Result<void> WriteDisplayPower(const BacklightDevice& device, uint32_t state) {
  if (state < hw::kDisplayOn || state > hw::kDisplayOff) {
    return Failure{"display power state " + std::to_string(state) + " outside 1..4"};
  }
  // Four states fold into two values: standby is written as "0" and reads back as on, suspend as
  // "4" and reads back as off.
  bool lit = state == hw::kDisplayOn || state == hw::kDisplayStandby;
  return WriteAttribute(device.blPower, std::string(lit ? kPowerUnblank : kPowerDown) + "\n");
}

}  // namespace linuxhw
