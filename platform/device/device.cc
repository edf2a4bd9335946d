// The one simulated device of the process: its state, journal, pending failures and the test
// replacements of clock and random source, all behind one lock. The state is built from the
// profile on first use, so the stand-ins work from the first call, before any static object.
#include "platform/device/device.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "platform/device/control.h"
#include "platform/device/profile.h"

namespace sim {
namespace {

// The journal keeps the most recent calls only, so a long-running application cannot grow it
// without bound.
constexpr size_t kJournalLimit = 10000;

struct Device {
  DeviceState state;
  std::vector<std::string> journal;
  // Function name -> the counts (1 = next call) at which its calls fail.
  std::map<std::string, std::vector<int>, std::less<>> pendingFailures;
  std::optional<uint32_t> testClock;
  std::function<uint32_t()> randomSource;
};

DeviceState StateFromEnvironment() {
  const char* path = std::getenv("VORELHAL_DEVICE");
  if (path == nullptr || *path == '\0') return DeviceState{};
  ProfileResult profile = LoadProfileFile(path);
  for (const std::string& problem : profile.problems) std::cerr << problem << '\n';
  return profile.state;
}

Device& TheDevice() {
  static Device* device = new Device{StateFromEnvironment(), {}, {}, {}, {}};
  return *device;
}

}  // namespace

std::recursive_mutex& DeviceMutex() {
  // Never destroyed: stand-in calls may come from other libraries' exit-time teardown.
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

DeviceState& DeviceStateLocked() { return TheDevice().state; }

std::string HexArg(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool BeginCall(std::string_view name, std::string_view args) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  std::string entry(name);
  entry += '(';
  entry += args;
  entry += ')';
  if (device.journal.size() >= kJournalLimit) {
    device.journal.erase(device.journal.begin(), device.journal.begin() + kJournalLimit / 2);
  }
  device.journal.push_back(std::move(entry));
  auto found = device.pendingFailures.find(name);
  if (found == device.pendingFailures.end()) return false;
  bool fails = false;
  for (int& countdown : found->second) fails |= (--countdown == 0);
  std::erase_if(found->second, [](int countdown) { return countdown <= 0; });
  return fails;
}

std::optional<uint32_t> TestClockNow() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return TheDevice().testClock;
}

bool SleepOnTestClock(uint32_t milliseconds) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  auto& clock = TheDevice().testClock;
  if (!clock) return false;
  *clock += milliseconds;
  return true;
}

bool DrawInstalledRandom(uint32_t& value) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  if (!device.randomSource) return false;
  value = device.randomSource();
  return true;
}

DeviceState Snapshot() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return TheDevice().state;
}

void Update(const std::function<void(DeviceState&)>& change) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  change(TheDevice().state);
}

void ResetTo(const DeviceState& state) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  device.state = state;
  device.journal.clear();
  device.pendingFailures.clear();
}

void Reset() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  ResetTo(StateFromEnvironment());
  TheDevice().testClock.reset();
  TheDevice().randomSource = nullptr;
}

void FailCall(std::string_view name, int nth) {
  if (nth < 1) return;
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  auto& pending = TheDevice().pendingFailures;
  auto found = pending.find(name);
  if (found == pending.end()) found = pending.emplace(std::string(name), std::vector<int>{}).first;
  found->second.push_back(nth);
}

std::vector<std::string> Journal() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return TheDevice().journal;
}

void ClearJournal() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().journal.clear();
}

void UseTestClock(uint32_t start) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().testClock = start;
}

void AdvanceClock(uint32_t milliseconds) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  auto& clock = TheDevice().testClock;
  if (clock) *clock += milliseconds;  // wraps at 32 bits like the device's tick count
}

void UseRealClock() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().testClock.reset();
}

void SetRandomSource(std::function<uint32_t()> draw) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().randomSource = std::move(draw);
}

}  // namespace sim
