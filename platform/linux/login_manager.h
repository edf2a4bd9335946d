// What the back-end asks of the login manager on the system bus: suspend, which it checks the
// caller's right to and runs the host's suspend hooks for, and the backlight level of a user who
// may not write sysfs. The back-end never writes /sys/power/state itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/result.h"

namespace linuxhw {

// Each call reaches the system bus at DBUS_SYSTEM_BUS_ADDRESS when set, and fails when the login
// manager has not answered within 5 s (connecting included); a refusal fails with the error's
// message and name.

// Asks org.freedesktop.login1.Manager.Suspend(false). True once the login manager has queued the
// sleep: it answers before the host suspends, not on resume.
Result<bool> SuspendThroughLoginManager();

// Asks org.freedesktop.login1.Session.SetBrightness("backlight", backlightName, value) of the
// caller's own session (/org/freedesktop/login1/session/auto), which sets the level for a user of
// that session without write access to sysfs. `value` is in the device's own units
// (0..max_brightness). Succeeds once the login manager has set it.
Result<void> SetBrightnessThroughLoginManager(std::string_view backlightName, uint32_t value);

}  // namespace linuxhw
