// The simulated device as the stand-ins see it: one state behind one lock, a journal of the
// platform calls made (while a test records it), and failures that a test arranged for the N-th
// call of a named function. The state starts from the profile named by VORELHAL_DEVICE, read when
// a call first needs the state (journalling and failures need none). Reads (WithDevice) and changes
// (ChangeDevice, DeviceAccess) are apart, so a read of a shared state costs one stat of its file
// while the file is unchanged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/device/device_state.h"

namespace sim {

// Records the call `name(args)` in the journal (while it records) and tells whether a failure is
// due for it.
bool BeginCall(std::string_view name, std::string_view args);
// The same for a call whose arguments are up to four numbers, journalled as "name(a, b, c)". The
// numbers are kept as they are and written out only when the journal is read, so that a call made
// at a high rate (a text conversion) costs no formatting. `name` must be a string literal.
bool BeginCall(std::string_view name, std::initializer_list<int64_t> numbers);

// A journal argument written as 0x-prefixed upper-case hexadecimal.
std::string HexArg(uint32_t value);

std::recursive_mutex& DeviceMutex();

// One access to change the device state, under the device lock and, with a state file, under the
// file's lock with the state loaded from it; a change is written back when the outermost access
// ends.
class DeviceAccess {
 public:
  DeviceAccess();
  // Commits, unless Commit did.
  ~DeviceAccess();
  DeviceAccess(const DeviceAccess&) = delete;
  DeviceAccess& operator=(const DeviceAccess&) = delete;
  DeviceState& state();

  // Ends the access now. False when the outermost access changed a state shared through a state
  // file and the change could not be stored there: it is then undone, so the device is as it was
  // before the access and the call that made the change can fail as it would on the device.
  bool Commit();

 private:
  std::lock_guard<std::recursive_mutex> lock_;
  bool committed_ = false;
};

// The device state for a read, under the device lock the caller holds: with a state file, brought
// up to date from it when the file changed since this process last read or wrote it, without the
// file's lock (a writer replaces the file whole). Inside a DeviceAccess, that access's state.
DeviceState& StateForReading();

// Runs `f` on the device state for a read and returns what it returns; `f` sees it as const, as
// nothing it changed would be stored.
template <class F>
auto WithDevice(F&& f) {
  std::lock_guard<std::recursive_mutex> lock(DeviceMutex());
  return f(std::as_const(StateForReading()));
}

// Runs `change` on the device state in one access and returns what it returns, or `failed` when
// the change could not be stored (and so was undone).
template <class F, class R>
R ChangeDevice(F&& change, R failed) {
  DeviceAccess access;
  R result = change(access.state());
  return access.Commit() ? result : failed;
}

// The test clock's reading, or nothing while the real clock is in force.
std::optional<uint32_t> TestClockNow();

// While the test clock is in force, moves it on by `milliseconds` and returns true: a sleep then
// takes no real time. False while the real clock is in force.
bool SleepOnTestClock(uint32_t milliseconds);

// A draw from the random source a test installed; false while the system source is in force.
bool DrawInstalledRandom(uint32_t& value);

}  // namespace sim
