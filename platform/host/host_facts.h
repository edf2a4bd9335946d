// What the host itself knows that the device's core services report: its machine identifier,
// its OS name, its free memory, and UTF-8 to UTF-16 conversion for texts read from host files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

// The 16 bytes of /etc/machine-id (32 hexadecimal digits); nothing when it cannot be read.
std::optional<std::vector<uint8_t>> HostMachineId();

// PRETTY_NAME of /etc/os-release, unquoted; nothing when absent.
std::optional<std::string> HostOsPrettyName();

// Total and available physical memory in bytes, from /proc/meminfo (0 when unreadable).
struct HostMemory {
  uint64_t total = 0;
  uint64_t available = 0;
};
HostMemory HostMemoryStatus();

// Well-formed UTF-8 as UTF-16; nothing for malformed input.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// Parses hexadecimal bytes ("0a1B..."): nothing for an odd count or a non-digit.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view hex);

}  // namespace ce
