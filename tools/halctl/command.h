// A halctl subcommand: its name, a one-line usage, and the function that runs it over the loaded
// HAL with the arguments after its name. Results are exit codes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/halctl/hal_library.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitDeviceFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoLibrary = 3;

struct Command {
  std::string_view name;
  std::string_view usage;
  int (*run)(const HalLibrary& hal, std::span<char* const> args);
};

// Each group of commands lives in its own source.
std::vector<Command> DeviceCommands();
std::vector<Command> IdentityCommands();
std::vector<Command> DeviceStateCommands();
std::vector<Command> CipherCommands();
std::vector<Command> GpsCommands();
std::vector<Command> TextCommands();

// The OS version text from HAL_GetOSVersion; nothing when the device has none.
std::optional<std::string> OsVersion(const HalLibrary& hal);

// Parses a whole decimal integer; false for anything else.
bool ParseInt(std::string_view text, long long& value);
