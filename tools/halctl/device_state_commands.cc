// The simulated device itself: the profile in force and the state, and changes to the state that
// other processes sharing its state file see. Settings go through the profile reader's own
// validation, so a value halctl accepts is one a profile accepts, and the errors read the same.
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/control.h"
#include "platform/device/profile.h"
#include "tools/halctl/command.h"

namespace {

using Args = std::span<char* const>;

constexpr std::string_view kUsage = "device [set KEY=VALUE...]";

int Usage() {
  std::cerr << "usage: halctl " << kUsage << '\n';
  return kExitUsage;
}

int Show() {
  const char* profile = std::getenv("VORELHAL_DEVICE");
  sim::DeviceState state = sim::Snapshot();
  std::cout << "profile: " << (profile != nullptr && *profile != '\0' ? profile : "none (defaults)")
            << '\n'
            << "state file: "
            << (state.stateFile.empty() ? "none (this process only)" : state.stateFile) << '\n';
  for (const sim::Setting& setting : sim::Settings(state)) {
    std::cout << setting.key << " = " << setting.value << '\n';
  }
  return kExitOk;
}

// Applies every setting or none: one bad argument leaves the shared state as it was.
int Set(Args settings) {
  std::vector<std::pair<std::string_view, std::string_view>> changes;
  for (std::string_view argument : settings) {
    size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return Usage();
    std::string_view key = sim::Trim(argument.substr(0, equals));
    if (key == sim::kStateFileKey) {
      std::cerr << "halctl: the state file is named by the device profile only\n";
      return kExitUsage;
    }
    changes.emplace_back(key, sim::Trim(argument.substr(equals + 1)));
  }
  if (sim::Snapshot().stateFile.empty()) {
    std::cerr << "halctl: the device profile names no state file (state = PATH), so no other "
                 "process shares the device; nothing changed\n";
    return kExitDeviceFailure;
  }
  std::vector<std::string> problems;
  sim::DeviceState changed;
  sim::Update([&](sim::DeviceState& state) {
    changed = state;
    for (const auto& [key, value] : changes) {
      std::string problem = sim::ApplySetting(changed, key, value);
      if (!problem.empty()) problems.push_back(std::move(problem));
    }
    if (problems.empty()) state = changed;
  });
  for (const std::string& problem : problems) std::cerr << "halctl: " << problem << '\n';
  if (!problems.empty()) return kExitUsage;
  for (const sim::Setting& setting : sim::Settings(changed)) {
    for (const auto& change : changes) {
      if (change.first == setting.key) {
        std::cout << setting.key << " = " << setting.value << '\n';
        break;
      }
    }
  }
  return kExitOk;
}

int Device(const HalLibrary&, Args args) {
  if (args.empty()) return Show();
  if (std::string_view(args[0]) == "set" && args.size() > 1) return Set(args.subspan(1));
  return Usage();
}

}  // namespace

std::vector<Command> DeviceStateCommands() {
  return {
      {"device", "device [set KEY=VALUE...] the simulated device's profile and state, or change it",
       Device},
  };
}
