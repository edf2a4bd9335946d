// The system power state request. The host is never suspended: the simulated device records the
// request and grants or refuses it as its profile says.
#pragma once

#include "platform/ce/types.h"

namespace ce {

inline constexpr DWORD kPowerStateSuspend = 0x00200000;
inline constexpr DWORD kPowerForce = 0x00001000;

// Non-zero when the device went through the requested state (for suspend: it was suspended and
// has resumed); 0 with the last error set when the request was refused or is not supported.
DWORD SetSystemPowerState(const WCHAR* stateName, DWORD powerState, DWORD options);

}  // namespace ce
