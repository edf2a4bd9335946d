// The library's one random source: the system's random source, or a generator a test installed
// through the simulated device's control API.
#pragma once

#include <cstdint>
#include <optional>

namespace ce {

// One uniformly distributed 32-bit draw, or nothing when the system's source refuses (a seccomp
// filter that answers ENOSYS, say): a caller that needs secrets then fails its own call.
std::optional<uint32_t> TryDrawRandom();

// One draw for a caller that has no way to fail: a refused source ends the process with a report.
uint32_t DrawRandom();

}  // namespace ce
