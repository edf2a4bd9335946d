// The simulated device itself: the profile in force and the state, and changes to the state that
// other processes sharing its state file see. A value halctl accepts is one a profile accepts, and
// the errors read the same.
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/device_control.h"

namespace {

constexpr std::string_view kUsage = "device [set KEY=VALUE...]";

// The settings as "key = value" lines and as the JSON object "settings" of the same keys.
void AddSettings(Record& record, const std::vector<device::Setting>& settings) {
  Json values = Json::object();
  for (const device::Setting& setting : settings) {
    values[setting.key] = setting.value;
    record.Line(setting.key + " = " + setting.value);
  }
  record.Field("settings", std::move(values));
}

// The COM ports a live server maps for every process sharing the state, as "served ports: COM3 =
// /dev/pts/4" and the JSON object "served_ports" of port names and terminals. Reading them drops
// the mappings of servers that are gone.
void AddServedPorts(Record& record) {
  std::map<uint32_t, std::string> served = device::ServedPorts();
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
  device::View state = device::Look();
  if (!DeviceStateShared()) return kExitDeviceFailure;
  Record record;
  record.Add("profile", hasProfile ? Json(profile) : Json(nullptr),
             std::string("profile: ") + (hasProfile ? profile : "none (defaults)"));
  record.Add(
      "state_file", state.stateFile.empty() ? Json(nullptr) : Json(state.stateFile),
      "state file: " + (state.stateFile.empty() ? "none (this process only)" : state.stateFile));
  record.Add("platform", state.platform, "platform: " + state.platformDescription);
  AddServedPorts(record);
  AddSettings(record, state.settings);
  out.Print(record);
  return kExitOk;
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
  if (device::IsStateFileKey(key)) return "the state file is named by the device profile only";
  if (device::IsSharedKey(key)) return {};
  Result<void> known = device::CheckSetting(key, value);
  if (!known) return SettingProblem(known.error(), key, value);
  return Quoted(key) + " is never shared: each process's own profile sets it; nothing changed";
}

// Applies every setting or none: one bad argument leaves the shared state as it was.
int Set(const std::vector<std::string>& settings, const Output& out) {
  std::vector<std::pair<std::string_view, std::string_view>> changes;
  for (std::string_view argument : settings) {
    auto setting = device::SplitSetting(argument);
    if (!setting) return Usage("expected KEY=VALUE, not " + Quoted(argument), kUsage);
    auto [key, value] = *setting;
    if (std::string problem = UnsharedProblem(key, value); !problem.empty()) {
      return Failed(problem, kExitUsage);
    }
    changes.emplace_back(key, value);
  }
  if (device::StateFile().empty()) {
    return Failed(
        "the device profile names no state file (state = PATH), so no other process shares the "
        "device; nothing changed");
  }
  device::Change change = device::ChangeSettings(changes);
  for (const device::Refusal& refusal : change.refusals) {
    Failed(SettingProblem(refusal.problem, refusal.key, refusal.value), kExitUsage);
  }
  if (!change.refusals.empty()) return kExitUsage;
  if (!DeviceStateShared()) return kExitDeviceFailure;
  Record record;
  AddSettings(record, change.settings);
  out.Print(record);
  return kExitOk;
}

// The keys a setting may name, each completed up to its '='.
std::vector<std::string> SettingPrompts() {
  std::vector<std::string> prompts;
  for (const std::string& key : device::ChangeableKeys()) prompts.push_back(key + "=");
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
  device::Sharing sharing = device::SharingSinceReset();
  if (sharing == device::Sharing::kServed) return true;
  // The library has said why on standard error; this says what it means for the command.
  std::cerr << "halctl: the device's state file " << device::StateFile()
            << (sharing == device::Sharing::kNotStored
                    ? " did not take the change; nothing changed\n"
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
