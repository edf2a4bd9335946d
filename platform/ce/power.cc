// The system power state stand-in: a suspend request goes to the device hardware, which grants it,
// refuses it (access denied) or fails to make it (a general failure).
#include "platform/ce/power.h"

#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/hardware.h"

namespace ce {

DWORD SetSystemPowerState(const WCHAR* stateName, DWORD powerState, DWORD options) {
  if (sim::BeginCall("SetSystemPowerState", std::string(stateName == nullptr ? "null" : "name") +
                                                ", " + sim::HexArg(powerState) + ", " +
                                                sim::HexArg(options))) {
    SetLastError(kErrorGenFailure);
    return 0;
  }
  if (stateName != nullptr || powerState != kPowerStateSuspend) {
    SetLastError(kErrorNotSupported);
    return 0;
  }
  Result<bool> suspended = hw::HardwareInForce()->Suspend();
  if (!suspended) {
    SetLastError(kErrorGenFailure);
    return 0;
  }
  if (!*suspended) {
    SetLastError(kErrorAccessDenied);
    return 0;
  }
  return 1;
}

}  // namespace ce
