// Brightness in percent over the backlight levels, the backlight switched off and on to the
// remembered brightness, and the display power state through the display driver's escapes.
// The float constants are given by their bit patterns: the device computed in single precision.
#include "platform/ce/display.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "hal/vorelhal.h"
#include "platform/nav61csapi/nav61csapi.h"
#include "runtime/byte_order.h"

namespace {

constexpr float kLevelToPercent = std::bit_cast<float>(0x4131C71Cu);  // 11.111111
constexpr float kPercentToLevel = std::bit_cast<float>(0x3DB851ECu);  // 0.09
static_assert(kLevelToPercent == 100.0f / NAV61CSAPI_BACKLIGHT_MAX_LEVEL);
static_assert(kPercentToLevel == NAV61CSAPI_BACKLIGHT_MAX_LEVEL / 100.0f);

// The brightness in force when the backlight was last switched off.
int32_t g_savedBrightness = 0;
// Set once the driver said it has no display power control; never cleared.
int32_t g_displayPowerUnsupported = 0;

// Truncation toward zero that saturates instead of overflowing for levels far out of range.
int32_t TruncateToInt(float value) {
  if (!(value > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

void ProbeDisplayPowerSupport() {
  ce::HDC screen = ce::GetDC(nullptr);
  char query[4];
  StoreLe32(query, ce::kSetPowerManagement);
  if (ce::ExtEscape(screen, ce::kQueryEscSupport, sizeof query, query, 0, nullptr) == 0) {
    g_displayPowerUnsupported = 1;
  }
  ce::ReleaseDC(nullptr, screen);
}

void SetDisplayPower(uint32_t state) {
  ce::HDC screen = ce::GetDC(nullptr);
  ce::PowerRecord record(state);
  ce::ExtEscape(screen, ce::kSetPowerManagement, sizeof record.bytes, record.bytes, 0, nullptr);
  ce::ReleaseDC(nullptr, screen);
}

}  // namespace

extern "C" {

int32_t HAL_GetBrightness(void) {
  int32_t percent = TruncateToInt(static_cast<float>(blGetLevel()) * kLevelToPercent);
  if (percent < 100) ++percent;
  return percent;
}

int32_t HAL_SetBrightness(int32_t percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  auto level = static_cast<uint32_t>(static_cast<float>(percent) * kPercentToLevel);
  return blSetLevel(level);
}

HAL_BOOL HAL_SetBacklight(HAL_BOOL on) {
  if (on == 0) {
    int32_t brightness = HAL_GetBrightness();
    if (brightness > 1) {
      g_savedBrightness = brightness;
      HAL_SetBrightness(0);
    }
  } else if (g_savedBrightness > 1) {
    HAL_SetBrightness(g_savedBrightness);
  }
  return 1;
}

void HAL_Video_PowerOff(void) {
  ProbeDisplayPowerSupport();
  if (g_displayPowerUnsupported != 0) return;
  HAL_SetBacklight(0);
  SetDisplayPower(ce::kDisplaySuspend);
}

void HAL_Video_PowerOn(void) {
  ProbeDisplayPowerSupport();
  if (g_displayPowerUnsupported != 0) return;
  HAL_SetBacklight(1);
  SetDisplayPower(ce::kDisplayStandby);
}

HAL_BOOL HAL_Get_Video_Power(void) {
  ce::HDC screen = ce::GetDC(nullptr);
  ce::PowerRecord input(0);
  ce::PowerRecord output(0);
  ce::ExtEscape(screen, ce::kGetPowerManagement, sizeof input.bytes, input.bytes,
                sizeof output.bytes, output.bytes);
  ce::ReleaseDC(nullptr, screen);
  return output.State() == ce::kDisplayOn || output.State() == ce::kDisplayStandby;
}

HAL_BOOL HAL_Video_PowerOnIfOff(void) {
  if (HAL_Get_Video_Power() != 0) return 0;
  HAL_Video_PowerOn();
  return 1;
}

}  // extern "C"
