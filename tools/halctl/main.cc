// halctl: drives the device through libVorelHAL.so, loaded with dlopen as an application does.
// Data goes to standard output, diagnostics to standard error; exit codes 0 ok, 1 the device
// reported failure, 2 usage error, 3 the library could not be loaded.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "tools/halctl/command.h"

bool ParseInt(std::string_view text, long long& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

namespace {

std::vector<Command> AllCommands() {
  std::vector<Command> all;
  for (auto* group : {DeviceCommands, DeviceStateCommands, IdentityCommands, CipherCommands,
                      GpsCommands, TextCommands}) {
    std::vector<Command> commands = group();
    all.insert(all.end(), commands.begin(), commands.end());
  }
  return all;
}

void PrintHelp(std::ostream& out) {
  out << "usage: halctl [--lib PATH] [--device FILE] COMMAND [ARGS...]\n"
         "       halctl --help | --version\n\n"
         "  --lib PATH     the HAL library to load (default: the one beside halctl)\n"
         "  --device FILE  the simulated device's profile (sets VORELHAL_DEVICE)\n\n"
         "commands:\n";
  for (const Command& command : AllCommands()) out << "  " << command.usage << '\n';
  out << "\nexit codes: 0 ok, 1 the device reported failure, 2 usage error, "
         "3 the library could not be loaded\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string libraryPath = DefaultLibraryPath();
  int next = 1;
  for (; next < argc; ++next) {
    std::string_view option = argv[next];
    if (option == "--help" || option == "-h") {
      PrintHelp(std::cout);
      return kExitOk;
    }
    if (option == "--version") {
      std::cout << "halctl " << VORELHAL_VERSION << '\n';
      return kExitOk;
    }
    if ((option == "--lib" || option == "--device") && next + 1 < argc) {
      if (option == "--lib") libraryPath = argv[++next];
      if (option == "--device") setenv("VORELHAL_DEVICE", argv[++next], 1);
      continue;
    }
    if (option.starts_with("-")) {
      std::cerr << "halctl: unknown option " << option << " (see halctl --help)\n";
      return kExitUsage;
    }
    break;
  }
  if (next >= argc) {
    PrintHelp(std::cerr);
    return kExitUsage;
  }
  std::string_view name = argv[next];
  std::vector<Command> commands = AllCommands();
  const Command* command = nullptr;
  for (const Command& candidate : commands) {
    if (candidate.name == name) command = &candidate;
  }
  if (command == nullptr) {
    std::cerr << "halctl: unknown command " << name << " (see halctl --help)\n";
    return kExitUsage;
  }

  // The device reads its profile now, after --device had its say.
  sim::Reset();
  HalLibrary hal;
  std::string error;
  if (!hal.Open(libraryPath, error)) {
    std::cerr << "halctl: cannot load " << libraryPath << ": " << error << '\n';
    return kExitNoLibrary;
  }
  try {
    if (hal.Get<HAL_BOOL()>("HAL_INIT")() == 0) {
      std::cerr << "halctl: warning: the device layer could not be opened\n";
    }
    int result = command->run(hal, std::span<char* const>(argv + next + 1, argv + argc));
    hal.Get<int32_t()>("HAL_CLOSE")();
    return result;
  } catch (const HalLibrary::ExportMissing& missing) {
    std::cerr << "halctl: " << missing.message << '\n';
    return kExitNoLibrary;
  }
}
