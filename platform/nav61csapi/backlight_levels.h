// The platform library's ten backlight levels spread evenly over a backlight's own range 0..max.
// The rounding both ways makes a level read back unchanged whenever the maximum is 9 or more (on
// the simulated backlight, whose maximum is 9, both are the identity); below that several levels
// share a brightness and the nearest one reads back.
#pragma once

#include <cstdint>

#include "platform/nav61csapi/nav61csapi.h"

namespace nav61 {

inline constexpr uint32_t kLevels = NAV61CSAPI_BACKLIGHT_MAX_LEVEL;

// The brightness of `level` (0..9) on a backlight whose maximum is `max`: round(level*max/9).
constexpr uint32_t BrightnessOfLevel(uint32_t level, uint32_t max) {
  return static_cast<uint32_t>((uint64_t{level} * max * 2 + kLevels) / (2 * kLevels));
}

// The level nearest to `brightness` on a backlight whose maximum is `max` (above 0).
constexpr uint32_t LevelOfBrightness(uint32_t brightness, uint32_t max) {
  return static_cast<uint32_t>((uint64_t{brightness} * kLevels * 2 + max) / (uint64_t{max} * 2));
}

}  // namespace nav61
