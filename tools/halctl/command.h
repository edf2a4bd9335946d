// A halctl subcommand: its name, synopsis, one-line summary and example for the help, and the
// function that declares its arguments on its command line and hands back what runs it once the
// command line is parsed. Device commands run on the loaded HAL, offline commands without it.
// Results are exit codes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/decimal_integer.h"  // ParseInt: the grammar of every integer argument
#include "runtime/quoting.h"
#include "tools/halctl/command_line.h"
#include "tools/halctl/hal_access.h"
#include "tools/halctl/output.h"

inline constexpr int kExitOk = 0;
// The device refused, an input could not be read or taken, or standard output failed.
inline constexpr int kExitDeviceFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoLibrary = 3;

// Runs a parsed command; `out` prints its records as text or JSON. Only a device command opens
// the library through `hal`.
using CommandRun = std::function<int(HalAccess& hal, const Output& out)>;
// What a device command does with the opened library.
using DeviceRun = std::function<int(const HalLibrary& hal, const Output& out)>;

// Opens the library and runs `run` on it; the no-library exit code, with the reason, when the
// library cannot be loaded.
int RunOnDevice(HalAccess& hal, const Output& out, const DeviceRun& run);
// A command that always drives the device.
CommandRun OnDevice(DeviceRun run);
// A command that never does.
CommandRun Offline(std::function<int(const Output& out)> run);

struct Command {
  std::string_view name;
  std::string_view synopsis;  // "brightness [PERCENT]"
  std::string summary;
  std::string_view example;  // command lines, one a line, each starting with "halctl "
  std::function<CommandRun(CommandLine& line)> define;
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

// `message`, from a layer that names `argument` whole, with each mention of it quoted.
std::string QuotingIn(std::string message, std::string_view argument);

// "halctl: PROBLEM" and "usage: halctl SYNOPSIS" on standard error; the usage exit code.
int Usage(std::string_view problem, std::string_view synopsis);

// "halctl: MESSAGE" on standard error; the exit code `code` (an input or the device failed
// unless told otherwise).
int Failed(std::string_view message, int code = kExitDeviceFailure);
