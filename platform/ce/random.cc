// Random draws for the core services: getrandom (through the table of host calls) unless a test
// installed its own source, so tests can be repeated.
#include "platform/ce/random.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device/device.h"
#include "platform/host/host_calls.h"
#include "runtime/diagnostics.h"

namespace ce {

std::optional<uint32_t> TryDrawRandom() {
  uint32_t value = 0;
  if (sim::DrawInstalledRandom(value)) return value;
  for (;;) {
    ssize_t got = Host().getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    // An interrupted call is tried again; a short draw cannot happen for 4 bytes, but is retried.
    if (got < 0 && errno != EINTR) return std::nullopt;
  }
}

uint32_t DrawRandom() {
  std::optional<uint32_t> value = TryDrawRandom();
  if (value) return *value;
  Diagnose(std::string("the system's random source failed: ") + std::strerror(errno));
  std::abort();
}

}  // namespace ce
