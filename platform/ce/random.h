// The library's one random source: the system's random source, or a generator a test installed
// through the simulated device's control API.
#pragma once

#include <cstdint>

namespace ce {

// One uniformly distributed 32-bit draw.
uint32_t DrawRandom();

}  // namespace ce
