// The one sd-bus call of the back-end. A bus that cannot be reached and a refusal by the login
// manager both fail with the bus's own error text.
#include "platform/linux/login_manager.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

namespace linuxhw {

Result<bool> SuspendThroughLoginManager() {
  sd_bus* bus = nullptr;
  int opened = sd_bus_open_system(&bus);
  if (opened < 0) {
    return Failure{std::string("system bus: ") + std::strerror(-opened)};
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int called =
      sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Suspend", &error, &reply, "b", 0);
  std::string problem;
  if (called < 0) {
    problem = std::string("login manager Suspend: ") +
              (error.message != nullptr ? error.message : std::strerror(-called));
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  if (!problem.empty()) return Failure{problem};
  return true;
}

}  // namespace linuxhw
