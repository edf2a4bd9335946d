// The graphics system's device context and escape calls, over a simulated display driver that
// answers the support query and the display power escapes with the 12-byte power record.
#pragma once

#include "platform/ce/types.h"

namespace ce {

struct DeviceContext;
using HDC = DeviceContext*;
using HWND = void*;

inline constexpr int kQueryEscSupport = 8;
inline constexpr int kSetPowerManagement = 0x1803;
inline constexpr int kGetPowerManagement = 0x1804;

// The screen's device context for a null window; no context (null) for any other window.
HDC GetDC(HWND window);
// Releases a context taken with GetDC: 1 when it was one, 0 otherwise.
int ReleaseDC(HWND window, HDC context);
// Sends an escape to the driver: above 0 success, 0 when the escape is not implemented,
// below 0 an error (last error set).
int ExtEscape(HDC context, int escape, int inputSize, const char* input, int outputSize,
              char* output);

}  // namespace ce
