// The graphics system's device context and escape calls, over a simulated display driver that
// answers the support query and the display power escapes with the 12-byte power record. The
// record is defined here once, for the driver and for its callers.
#pragma once

#include <cstdint>

#include "platform/ce/types.h"
#include "platform/hardware.h"
#include "runtime/byte_order.h"

namespace ce {

struct DeviceContext;
using HDC = DeviceContext*;
using HWND = void*;

inline constexpr int kQueryEscSupport = 8;
inline constexpr int kSetPowerManagement = 0x1803;
inline constexpr int kGetPowerManagement = 0x1804;

// The display power states of the power record: the hardware's own.
using hw::kDisplayOff;
using hw::kDisplayOn;
using hw::kDisplayStandby;
using hw::kDisplaySuspend;

// The record of the power escapes: its size, version 1 and a power state, each 32 bits
// little-endian.
struct PowerRecord {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kVersion = 1;

  explicit PowerRecord(uint32_t state) {
    StoreLe32(bytes, kSize);
    StoreLe32(bytes + 4, kVersion);
    StoreLe32(bytes + 8, state);
  }
  // Whether the `kSize` bytes at `at` give this record's size and version.
  static bool Holds(const char* at) {
    return LoadLe32(at) == kSize && LoadLe32(at + 4) == kVersion;
  }
  static uint32_t StateIn(const char* at) { return LoadLe32(at + 8); }
  uint32_t State() const { return StateIn(bytes); }

  char bytes[kSize];
};

// The screen's device context for a null window; no context (null) for any other window.
HDC GetDC(HWND window);
// Releases a context taken with GetDC: 1 when it was one, 0 otherwise.
int ReleaseDC(HWND window, HDC context);
// Sends an escape to the driver: above 0 success, 0 when the escape is not implemented,
// below 0 an error (last error set).
int ExtEscape(HDC context, int escape, int inputSize, const char* input, int outputSize,
              char* output);

}  // namespace ce
