// A halctl subcommand: its name, synopsis, one-line summary and example for the help, and the
// function that declares its arguments on its CLI11 subcommand and hands back what runs it over
// the loaded HAL once the command line is parsed. Results are exit codes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/halctl/hal_library.h"
#include "tools/halctl/output.h"

namespace CLI {
class App;
}

inline constexpr int kExitOk = 0;
// The device refused, an input could not be read or taken, or standard output failed.
inline constexpr int kExitDeviceFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoLibrary = 3;

// Runs a parsed command; `out` prints its records as text or JSON.
using CommandRun = std::function<int(const HalLibrary& hal, const Output& out)>;

struct Command {
  std::string_view name;
  std::string_view synopsis;  // "brightness [PERCENT]"
  std::string_view summary;
  std::string_view example;   // command lines, one a line, each starting with "halctl "
  CommandRun (*define)(CLI::App& subcommand);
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

// False, with the reason on standard error, when the simulated device's state file failed this
// run: its state could not be loaded, or a change could not be stored (and was undone).
bool DeviceStateShared();

// Parses a whole decimal integer; false for anything else.
bool ParseInt(std::string_view text, long long& value);

// At most `limit` bytes of `text`, "..." marking the cut: how a message quotes an input, so that
// it never repeats a long one whole.
inline constexpr size_t kQuoteLimit = 40;
std::string Abbreviated(std::string_view text, size_t limit = kQuoteLimit);

// "usage: halctl SYNOPSIS" on standard error; the usage exit code.
int Usage(std::string_view synopsis);
