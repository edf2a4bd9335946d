// halctl's device control over the simulated device's control API, profile reader and served-port
// table: the only halctl source that knows the device's state type. Settings go through the
// profile reader's own validation, so a value halctl accepts is one a profile accepts.
#include "tools/halctl/device_control.h"

#include "platform/device/control.h"
#include "platform/device/device.h"
#include "platform/device/profile.h"
#include "platform/device/served_ports.h"
#include "platform/hardware.h"

namespace device {

namespace {

std::vector<Setting> SettingsOf(const std::vector<sim::Setting>& settings) {
  std::vector<Setting> copies;
  copies.reserve(settings.size());
  for (const sim::Setting& setting : settings) {
    copies.push_back({std::string(setting.key), setting.value});
  }
  return copies;
}

}  // namespace

Result<bool> ProfileHasProblems(const std::string& path) {
  Result<sim::ProfileResult> read = sim::ReadProfileFile(path);
  if (!read) return read.failure();
  return !read->problems.empty();
}

void Reset() {
  sim::Reset();
}

View Look() {
  sim::DeviceState state = sim::Snapshot();
  return {state.stateFile, std::string(sim::PlatformName(state.platform)),
          sim::PlatformDescription(state), SettingsOf(sim::Settings(state))};
}

std::string StateFile() {
  return sim::Snapshot().stateFile;
}

std::string PlatformName() {
  return std::string(sim::PlatformName(sim::Snapshot().platform));
}

std::string HardwareDescription() {
  return hw::HardwareInForce()->Describe();
}

std::optional<std::pair<std::string_view, std::string_view>> SplitSetting(std::string_view text) {
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::pair{sim::Trim(text.substr(0, equals)), sim::Trim(text.substr(equals + 1))};
}

bool IsStateFileKey(std::string_view key) {
  return key == sim::kStateFileKey;
}

bool IsSharedKey(std::string_view key) {
  for (const sim::Setting& setting : sim::Settings(sim::DeviceState())) {
    if (setting.key == key) return true;
  }
  return false;
}

std::vector<std::string> ChangeableKeys() {
  std::vector<std::string> keys;
  for (const sim::Setting& setting : sim::Settings(sim::DeviceState())) {
    if (setting.key != sim::kStateFileKey) keys.emplace_back(setting.key);
  }
  return keys;
}

Result<void> CheckSetting(std::string_view key, std::string_view value) {
  sim::DeviceState scratch;
  return sim::ApplySetting(scratch, key, value);
}

Change ChangeSettings(const std::vector<std::pair<std::string_view, std::string_view>>& changes) {
  Change result;
  sim::DeviceState changed;
  sim::Update([&](sim::DeviceState& state) {
    changed = state;
    for (const auto& [key, value] : changes) {
      Result<void> applied = sim::ApplySetting(changed, key, value);
      if (!applied) result.refusals.push_back({key, value, applied.error()});
    }
    if (result.refusals.empty()) state = changed;
  });
  if (!result.refusals.empty()) return result;
  for (const sim::Setting& setting : sim::Settings(changed)) {
    for (const auto& change : changes) {
      if (change.first == setting.key) {
        result.settings.push_back({std::string(setting.key), setting.value});
        break;
      }
    }
  }
  return result;
}

Sharing SharingSinceReset() {
  sim::SharingFailures failures = sim::SharingFailuresSinceReset();
  if (failures.stores > 0) return Sharing::kNotStored;
  if (failures.loads > 0) return Sharing::kNotRead;
  return Sharing::kServed;
}

uint32_t LastMappableComNumber() {
  return sim::kLastMappableComNumber;
}

void MapPort(uint32_t number, const std::string& path) {
  sim::Update([&](sim::DeviceState& state) { state.serialPorts[number] = path; });
}

std::map<uint32_t, std::string> ServedPorts() {
  sim::DeviceAccess access;
  std::map<uint32_t, std::string> served = sim::UsableSharedPorts(access.state());
  access.Commit();
  return served;
}

ServedPort::ServedPort(uint32_t number, std::string path)
    : number_(number), path_(std::move(path)) {}

ServedPort::~ServedPort() {
  if (!claim_) return;
  sim::Update([&](sim::DeviceState& state) {
    auto mapped = state.sharedSerialPorts.find(number_);
    if (mapped != state.sharedSerialPorts.end() && mapped->second == path_) {
      state.sharedSerialPorts.erase(mapped);
    }
  });
}

std::string ServedPort::Claim() {
  std::string refusal;
  std::optional<sim::ServedPortClaim> claim;
  bool stored = sim::Update([&](sim::DeviceState& state) {
    Result<sim::ServedPortClaim> taken = sim::ClaimServedPort(state, number_, path_);
    if (taken) {
      claim.emplace(std::move(*taken));
    } else {
      refusal = taken.error();
    }
  });
  if (!refusal.empty()) return refusal;
  if (!stored) return "cannot map COM" + std::to_string(number_) + " in the device's state file";
  claim_ = std::move(claim);
  return {};
}

}  // namespace device
