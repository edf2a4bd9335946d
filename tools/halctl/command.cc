// What every command shares: quoting an input in a message, the usage and failure messages, and
// running a device command once its profile is read and the library loaded.
#include "tools/halctl/command.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "tools/halctl/device_control.h"

std::string QuotingIn(std::string message, std::string_view argument) {
  std::string quoted = Quoted(argument);
  if (argument.empty() || quoted == argument) return message;
  for (size_t at = message.find(argument); at != std::string::npos;
       at = message.find(argument, at + quoted.size())) {
    message.replace(at, argument.size(), quoted);
  }
  return message;
}

int Usage(std::string_view problem, std::string_view synopsis) {
  std::cerr << "halctl: " << problem << "\nusage: halctl " << synopsis << '\n';
  return kExitUsage;
}

int Failed(std::string_view message, int code) {
  std::cerr << "halctl: " << message << '\n';
  return code;
}

namespace {

// The simulated device starts from the profile only once a command drives it, so that the
// offline commands neither read nor need one. The library alone falls back to the defaults when it
// cannot read its profile; halctl was told which device to drive, so it stops instead.
bool StartDevice() {
  if (const char* profile = std::getenv("VORELHAL_DEVICE"); profile != nullptr && *profile != 0) {
    Result<bool> problems = device::ProfileHasProblems(profile);
    if (!problems) {
      Failed(QuotingIn("cannot read the device profile " + problems.error(), profile));
      return false;
    }
    if (*problems) {
      // The device reports each problem, once however often the profile is read.
      device::Reset();
      Failed(QuotingIn("the device profile " + std::string(profile) +
                           " has lines it cannot take (above); nothing was done",
                       profile));
      return false;
    }
  }
  device::Reset();
  return true;
}

}  // namespace

int RunOnDevice(HalAccess& hal, const Output& out, const DeviceRun& run) {
  if (!StartDevice()) return kExitDeviceFailure;
  Result<const HalLibrary*> library = hal.Open();
  if (!library) return Failed(library.error(), kExitNoLibrary);
  return run(**library, out);
}

CommandRun OnDevice(DeviceRun run) {
  return [run = std::move(run)](HalAccess& hal, const Output& out) {
    return RunOnDevice(hal, out, run);
  };
}

CommandRun Offline(std::function<int(const Output& out)> run) {
  return [run = std::move(run)](HalAccess&, const Output& out) { return run(out); };
}
