// Suspend through the login manager on the system bus, which checks the caller's right to it and
// runs the host's suspend hooks; the back-end never writes /sys/power/state itself.
#pragma once

#include "runtime/result.h"

namespace linuxhw {

// Asks org.freedesktop.login1.Manager.Suspend(false) on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// when set). True once the login manager has taken the request.
Result<bool> SuspendThroughLoginManager();

}  // namespace linuxhw
