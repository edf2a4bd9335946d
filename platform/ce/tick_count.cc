// The monotonic clock read in milliseconds and cut to 32 bits, as the device's counter wraps; a
// test clock, when installed, answers instead.
#include "platform/ce/tick_count.h"

#include <chrono>

#include "platform/device/device.h"

namespace ce {

DWORD GetTickCount() {
  if (auto test = sim::TestClockNow()) return *test;
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<DWORD>(static_cast<uint64_t>(milliseconds));
}

}  // namespace ce
