// Random draws for the core services: getrandom (through the table of host calls) unless a test
// installed its own source, so tests can be repeated.
#include "platform/ce/random.h"

#include <cerrno>
#include <cstdlib>

#include "platform/ce/host_calls.h"
#include "platform/device/device.h"

namespace ce {

uint32_t DrawRandom() {
  uint32_t value = 0;
  if (sim::DrawInstalledRandom(value)) return value;
  for (;;) {
    ssize_t got = Host().getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    // Only an interrupted call can fail here (the kernel's pool is always ready after boot).
    if (got < 0 && errno != EINTR) std::abort();
  }
}

}  // namespace ce
