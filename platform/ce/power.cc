// The system power state stand-in. On the simulated device suspend requests are counted, never
// carried out, so a request never suspends the machine that runs the tests; the Linux back-end
// passes an allowed request on to the login manager.
#include "platform/ce/power.h"

#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/linux/hardware_tree.h"
#include "platform/linux/login_manager.h"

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
  sim::DeviceAccess access;
  if (access.state().platform == sim::Platform::kLinux) {
    if (!access.state().linuxHardware.suspendAllowed) {
      SetLastError(kErrorAccessDenied);
      return 0;
    }
    if (!linuxhw::ValueOr(linuxhw::SuspendThroughLoginManager(), false)) {
      SetLastError(kErrorGenFailure);
      return 0;
    }
    return 1;
  }
  if (!access.state().suspendAllowed) {
    SetLastError(kErrorAccessDenied);
    return 0;
  }
  ++access.state().suspendCount;
  // A suspend the device could not count in its state file did not happen.
  if (!access.Commit()) {
    SetLastError(kErrorGenFailure);
    return 0;
  }
  return 1;
}

}  // namespace ce
