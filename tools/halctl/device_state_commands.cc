// The simulated device itself: the profile in force and the state, and changes to the state that
// other processes sharing its state file see. Settings go through the profile reader's own
// validation, so a value halctl accepts is one a profile accepts, and the errors read the same.
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/control.h"
#include "platform/device/device.h"
#include "platform/device/profile.h"
#include "platform/device/served_ports.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"

namespace {

constexpr std::string_view kUsage = "device [set KEY=VALUE...]";

// The settings as "key = value" lines and as the JSON object "settings" of the same keys.
void AddSettings(Record& record, const std::vector<sim::Setting>& settings) {
  Json values = Json::object();
  for (const sim::Setting& setting : settings) {
    values[std::string(setting.key)] = setting.value;
    record.Line(std::string(setting.key) + " = " + setting.value);
  }
  record.Field("settings", std::move(values));
}

// The COM ports a live server maps for every process sharing the state, as "served ports: COM3 =
// /dev/pts/4" and the JSON object "served_ports" of port names and terminals. Reading them drops
// the mappings of servers that are gone.
void AddServedPorts(Record& record) {
  sim::DeviceAccess access;
  std::map<uint32_t, std::string> served = sim::UsableSharedPorts(access.state());
  access.Commit();
  Json ports = Json::object();
  std::string line;
  for (const auto& [number, path] : served) {
    std::string name = "COM" + std::to_string(number);
    ports[name] = path;
    line += (line.empty() ? "" : ", ") + name + " = " + path;
  }
  record.Add("served_ports", std::move(ports),
             "served ports: " + (line.empty() ? std::string("none") : line));
}

int Show(const Output& out) {
  const char* profile = std::getenv("VORELHAL_DEVICE");
  bool hasProfile = profile != nullptr && *profile != '\0';
  sim::DeviceState state = sim::Snapshot();
  if (!DeviceStateShared()) return kExitDeviceFailure;
  Record record;
  record.Add("profile", hasProfile ? Json(profile) : Json(nullptr),
             std::string("profile: ") + (hasProfile ? profile : "none (defaults)"));
  record.Add(
      "state_file", state.stateFile.empty() ? Json(nullptr) : Json(state.stateFile),
      "state file: " + (state.stateFile.empty() ? "none (this process only)" : state.stateFile));
  record.Add("platform", std::string(sim::PlatformName(state.platform)),
             "platform: " + sim::PlatformDescription(state));
  AddServedPorts(record);
  AddSettings(record, sim::Settings(state));
  out.Print(record);
  return kExitOk;
}

// Whether the state file carries `key`: the keys the state lists as its settings.
bool IsSharedKey(std::string_view key) {
  for (const sim::Setting& setting : sim::Settings(sim::DeviceState())) {
    if (setting.key == key) return true;
  }
  return false;
}

// The profile reader's refusal, which names the key and the value whole, as halctl quotes them.
std::string SettingProblem(const std::string& problem, std::string_view key,
                           std::string_view value) {
  return QuotingIn(QuotingIn(problem, value), key);
}

// Why `key` = `value` cannot be set for the processes sharing the device, or nothing. A key the
// profile knows but the state file does not carry (the back-end, its hardware, the serial ports)
// belongs to each process, so setting it would change nothing.
std::string UnsharedProblem(std::string_view key, std::string_view value) {
  if (key == sim::kStateFileKey) return "the state file is named by the device profile only";
  if (IsSharedKey(key)) return {};
  sim::DeviceState scratch;
  Result<bool> known = sim::ApplySetting(scratch, key, value);
  if (!known) return SettingProblem(known.error(), key, value);
  return Quoted(key) + " is never shared: each process's own profile sets it; nothing changed";
}

// Applies every setting or none: one bad argument leaves the shared state as it was.
int Set(const std::vector<std::string>& settings, const Output& out) {
  std::vector<std::pair<std::string_view, std::string_view>> changes;
  for (std::string_view argument : settings) {
    size_t equals = argument.find('=');
    if (equals == std::string_view::npos) {
      return Usage("expected KEY=VALUE, not " + Quoted(argument), kUsage);
    }
    std::string_view key = sim::Trim(argument.substr(0, equals));
    std::string_view value = sim::Trim(argument.substr(equals + 1));
    if (std::string problem = UnsharedProblem(key, value); !problem.empty()) {
      return Failed(problem, kExitUsage);
    }
    changes.emplace_back(key, value);
  }
  if (sim::Snapshot().stateFile.empty()) {
    return Failed(
        "the device profile names no state file (state = PATH), so no other process shares the "
        "device; nothing changed");
  }
  std::vector<std::string> problems;
  sim::DeviceState changed;
  sim::Update([&](sim::DeviceState& state) {
    changed = state;
    for (const auto& [key, value] : changes) {
      Result<bool> applied = sim::ApplySetting(changed, key, value);
      if (!applied) problems.push_back(SettingProblem(applied.error(), key, value));
    }
    if (problems.empty()) state = changed;
  });
  for (const std::string& problem : problems) Failed(problem, kExitUsage);
  if (!problems.empty()) return kExitUsage;
  if (!DeviceStateShared()) return kExitDeviceFailure;
  std::vector<sim::Setting> shown;
  for (const sim::Setting& setting : sim::Settings(changed)) {
    for (const auto& change : changes) {
      if (change.first == setting.key) {
        shown.push_back(setting);
        break;
      }
    }
  }
  Record record;
  AddSettings(record, shown);
  out.Print(record);
  return kExitOk;
}

// The keys a setting may name, each completed up to its '='.
std::vector<std::string> SettingPrompts() {
  std::vector<std::string> prompts;
  for (const sim::Setting& setting : sim::Settings(sim::DeviceState())) {
    if (setting.key != sim::kStateFileKey) prompts.push_back(std::string(setting.key) + "=");
  }
  return prompts;
}

CommandRun Device(CommandLine& line) {
  auto action = std::make_shared<std::string>();
  auto settings = std::make_shared<std::vector<std::string>>();
  line.OneOf(line.app().add_option("set", *action, "change the settings that follow"), {"set"});
  line.Completes(
      line.app().add_option("KEY=VALUE", *settings, "a setting, as in the device profile"),
      SettingPrompts());
  return OnDevice([action, settings](const HalLibrary&, const Output& out) {
    if (action->empty()) return Show(out);
    if (!settings->empty()) return Set(*settings, out);
    return Usage("expected KEY=VALUE after set", kUsage);
  });
}

}  // namespace

bool DeviceStateShared() {
  sim::SharingFailures failures = sim::SharingFailuresSinceReset();
  if (failures.loads == 0 && failures.stores == 0) return true;
  // The library has said why on standard error; this says what it means for the command.
  std::cerr << "halctl: the device's state file " << sim::Snapshot().stateFile
            << (failures.stores > 0 ? " did not take the change; nothing changed\n"
                                    : " could not be read\n");
  return false;
}

std::vector<Command> DeviceStateCommands() {
  return {
      {"device", kUsage, "the simulated device's profile and state, or change it",
       "halctl --device device.txt device\n"
       "halctl --device device.txt device set usb.status=3 sd.cid=none",
       Device},
  };
}
