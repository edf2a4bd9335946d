// The monotonic clock read in milliseconds (through the table of host calls) and cut to 32 bits,
// as the device's counter wraps; a test clock, when installed, answers instead.
#include "platform/ce/tick_count.h"

#include <time.h>

#include "platform/device/device.h"
#include "platform/host/host_calls.h"

namespace ce {

DWORD GetTickCount() {
  if (auto test = sim::TestClockNow()) return *test;
  timespec now{};
  if (Host().clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<DWORD>(milliseconds);
}

}  // namespace ce
