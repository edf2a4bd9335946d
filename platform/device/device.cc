// The one simulated device of the process: its state, journal, pending failures and the test
// replacements of clock and random source, all behind one lock. The journal, failures, clock and
// random source work from the first call, before any static object; the state is read from the
// profile only when a call first needs it, so a process that never drives the device never reads
// one. The profile is named by the environment only where the process's caller may choose its
// files.
#include "platform/device/device.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "platform/device/call_journal.h"
#include "platform/device/control.h"
#include "platform/device/profile.h"
#include "platform/device/simulated_hardware.h"
#include "platform/device/state_file.h"
#include "platform/hardware.h"
#include "platform/host/host_calls.h"
#include "platform/linux/linux_hardware.h"
#include "runtime/diagnostics.h"
#include "runtime/environment.h"

namespace sim {
namespace {

struct Device {
  CallJournal journal;
  bool recordJournal = false;
  // The profile problems reported so far, so a profile read again does not repeat them.
  std::set<std::string> reportedProblems;
  // Function name -> the counts (1 = next call) at which its calls fail.
  std::map<std::string, std::vector<int>, std::less<>> pendingFailures;
  std::optional<uint32_t> testClock;
  std::function<uint32_t()> randomSource;
  // The state and what it chose, from the profile once one is needed (or from a reset).
  bool stateRead = false;
  DeviceState state;
  // The hardware the profile chose, kept until the profile is read again.
  std::shared_ptr<hw::Hardware> hardware;
  // The file the state is shared through, if the profile names one, and how deeply the current
  // access is nested (only the outermost one loads and stores).
  std::unique_ptr<StateFile> shared;
  int accessDepth = 0;
  // The state when the outermost access began, to undo a change the state file could not store.
  DeviceState beforeAccess;
  SharingFailures sharingFailures;
};

DeviceState StateFromEnvironment(Device& device) {
  const char* path = SettingFromEnvironment("VORELHAL_DEVICE");
  if (path == nullptr) return DeviceState{};
  ProfileResult profile = LoadProfileFile(path);
  for (const std::string& problem : profile.problems) {
    if (device.reportedProblems.insert(problem).second) Diagnose(problem);
  }
  return profile.state;
}

std::shared_ptr<hw::Hardware> HardwareFor(const DeviceState& state) {
  if (state.platform == Platform::kLinux) {
    return std::make_shared<linuxhw::LinuxHardware>(state.linuxHardware);
  }
  return MakeSimulatedHardware();
}

void UseState(Device& device, const DeviceState& state) {
  device.stateRead = true;
  device.state = state;
  device.hardware = HardwareFor(state);
  device.shared.reset();
  if (!state.stateFile.empty()) device.shared = std::make_unique<StateFile>(state.stateFile, state);
}

void StartOver(Device& device, const DeviceState& state) {
  device.journal.Clear();
  device.pendingFailures.clear();
  ce::RestoreHostCalls();
  device.sharingFailures = {};
  UseState(device, state);
}

// The device without its state: what journalling, failures, clock and random source need.
Device& TheDevice() {
  static auto* device = new Device;
  return *device;
}

// The device with its state, read from the profile the first time; under the device lock.
Device& DeviceWithState() {
  Device& device = TheDevice();
  if (!device.stateRead) UseState(device, StateFromEnvironment(device));
  return device;
}

}  // namespace

std::recursive_mutex& DeviceMutex() {
  // Never destroyed: stand-in calls may come from other libraries' exit-time teardown.
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

DeviceAccess::DeviceAccess() : lock_(DeviceMutex()) {
  Device& device = DeviceWithState();
  if (device.accessDepth++ == 0 && device.shared) {
    if (!device.shared->Acquire(device.state)) ++device.sharingFailures.loads;
    device.beforeAccess = device.state;
  }
}

DeviceAccess::~DeviceAccess() {
  if (!committed_) Commit();
}

bool DeviceAccess::Commit() {
  committed_ = true;
  Device& device = TheDevice();
  if (--device.accessDepth != 0 || !device.shared) return true;
  if (device.shared->Release(device.state)) return true;
  device.state = device.beforeAccess;
  ++device.sharingFailures.stores;
  return false;
}

DeviceState& DeviceAccess::state() {
  return DeviceWithState().state;
}

DeviceState& StateForReading() {
  Device& device = DeviceWithState();
  if (device.accessDepth == 0 && device.shared && !device.shared->Read(device.state)) {
    ++device.sharingFailures.loads;
  }
  return device.state;
}

std::string HexArg(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

namespace {

// Whether a failure is due for this call of `name`; under the device lock.
bool FailureDue(std::string_view name) {
  Device& device = TheDevice();
  if (device.pendingFailures.empty()) return false;  // as nearly always: no lookup
  auto found = device.pendingFailures.find(name);
  if (found == device.pendingFailures.end()) return false;
  bool fails = false;
  for (int& countdown : found->second) fails |= (--countdown == 0);
  std::erase_if(found->second, [](int countdown) { return countdown <= 0; });
  return fails;
}

}  // namespace

bool BeginCall(std::string_view name, std::string_view args) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  if (device.recordJournal) device.journal.Record(name, args);
  return FailureDue(name);
}

bool BeginCall(std::string_view name, std::initializer_list<int64_t> numbers) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  if (device.recordJournal) device.journal.Record(name, numbers);
  return FailureDue(name);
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
  return WithDevice([](const DeviceState& state) { return state; });
}

bool Update(const std::function<void(DeviceState&)>& change) {
  DeviceAccess access;
  change(access.state());
  return access.Commit();
}

SharingFailures SharingFailuresSinceReset() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return TheDevice().sharingFailures;
}

void ResetTo(const DeviceState& state) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  Device& device = TheDevice();
  StartOver(device, state);
  if (device.shared && !device.shared->Store(state)) ++device.sharingFailures.stores;
}

void Reset() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  StartOver(TheDevice(), StateFromEnvironment(TheDevice()));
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

bool FailHostCall(std::string_view name, int nth, int error) {
  ce::HostCallEntry* entry = ce::FindHostCall(name);
  if (entry == nullptr) return false;
  entry->FailNth(nth, error);
  return true;
}

bool FailHostCallFrom(std::string_view name, int nth, int error) {
  ce::HostCallEntry* entry = ce::FindHostCall(name);
  if (entry == nullptr) return false;
  entry->FailFrom(nth, error);
  return true;
}

void RecordJournal(bool on) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().recordJournal = on;
}

std::vector<std::string> Journal() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return TheDevice().journal.Texts();
}

void ClearJournal() {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  TheDevice().journal.Clear();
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

std::shared_ptr<hw::Hardware> hw::HardwareInForce() {
  std::lock_guard<std::recursive_mutex> lock(sim::DeviceMutex());
  return sim::DeviceWithState().hardware;
}
