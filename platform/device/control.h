// The simulated device's control API for tests and tools, apart from the device's own interfaces:
// set any state, make the N-th call of a named platform function or host call fail, read the
// journal of the platform calls made, and replace the clock and the random source with test ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device_state.h"

namespace sim {

// A copy of the current state, and a change made under the device lock. Update is false when the
// change could not be stored in the state file; it is then undone. The hardware in force follows
// the state's `platform` and `linuxHardware` as Reset and ResetTo read them, not Update.
DeviceState Snapshot();
bool Update(const std::function<void(DeviceState&)>& change);

// How the state file served the accesses since the last reset: the loads that failed (those
// accesses saw this process's own state) and the changes that could not be stored (each undone,
// and the call that made it failed). Both 0 without a state file.
struct SharingFailures {
  uint32_t loads = 0;
  uint32_t stores = 0;
};
SharingFailures SharingFailuresSinceReset();

// Back to the state of the profile named by VORELHAL_DEVICE (or the defaults when it is unset or
// empty), with an empty journal, no pending failures, the real clock, the system random source and
// every host call the host's own. The profile's problems are reported once a process, however often
// it is read.
// A state file the profile names keeps what it holds (other processes share it).
void Reset();

// Starts over from `state`, with an empty journal, no pending failures and every host call the
// host's own; a state file that
// `state` names is given `state`.
void ResetTo(const DeviceState& state);

// The `nth` call (1 = the next one) of the platform function `name` from now on fails.
void FailCall(std::string_view name, int nth = 1);

// The `nth` call (1 = the next one) of the host call `name` (an entry of the stand-in's table of
// host calls: "open", "tcsetattr", ...) from now on fails with `error`, as the host would fail it.
// False when the table has no such entry.
bool FailHostCall(std::string_view name, int nth, int error);
// The same for every call of `name` from the `nth` one on, as a disk that has gone away fails
// them all, until the next reset.
bool FailHostCallFrom(std::string_view name, int nth, int error);

// Whether the platform calls are journalled: off until a test switches it on, so an application
// pays neither the journal's memory nor the time to record; a reset leaves it as it is.
void RecordJournal(bool on);

// Every platform call journalled since the last reset, as "name(arguments)".
std::vector<std::string> Journal();
void ClearJournal();

// The tick count under test control: it starts at `start` and moves only by AdvanceClock.
void UseTestClock(uint32_t start);
void AdvanceClock(uint32_t milliseconds);
void UseRealClock();

// Replaces the system random source with `draw` (for instance a seeded generator); an empty
// function puts the system source back.
void SetRandomSource(std::function<uint32_t()> draw);

}  // namespace sim
