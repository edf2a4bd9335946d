// Suspend requests are counted, never carried out on the host.
#include "platform/ce/power.h"

#include "platform/ce/last_error.h"
#include "platform/device/device.h"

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
  return sim::WithDevice([](sim::DeviceState& device) -> DWORD {
    if (!device.suspendAllowed) {
      SetLastError(kErrorAccessDenied);
      return 0;
    }
    ++device.suspendCount;
    return 1;
  });
}

}  // namespace ce
