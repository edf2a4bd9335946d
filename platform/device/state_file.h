// The simulated device's state shared by processes through one file: the profile's own
// `key = value` lines under a format line, replaced whole (temporary file, fsync, rename) under a
// lock on a companion file, so a reader always finds a complete state and writers never interleave.
#pragma once

#include <string>
#include <string_view>

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace sim {

// The first line of every state file.
inline constexpr std::string_view kStateFileFormatLine =
    "# VorelHAL simulated device state, format 1";

// The file's text for `state`: the format line and every setting of the state, one per line, then
// a serial.comN line for each port a process shares (none in most files).
std::string FormatStateFile(const DeviceState& state);

// The state a file's text holds, or what is wrong when the text is not a state file or is damaged
// (a bad line, a setting missing or given twice). `origin` names it in the failure.
Result<DeviceState> ParseStateFile(std::string_view text, std::string_view origin);

// One process's use of the state file at `path`. Acquire and Release bracket each access to the
// device: the lock is held in between, so a read-change-write by one process is never lost to
// another's. Problems are reported on standard error with the file's path, never thrown.
//
// The path must name a regular file, or nothing yet. A symbolic link, a directory, a FIFO, a
// device, a file over kMaxProfileSize bytes or one this process cannot read is refused and left
// exactly as it is: never read as a state, renamed or replaced.
class StateFile {
 public:
  // `profile` is the state the file starts from and falls back to.
  StateFile(std::string path, const DeviceState& profile);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Locks and loads the file into `state`, keeping what belongs to this process (the state file's
  // name, whether it opened the device layer, its own serial ports; the shared ones are the
  // file's). A missing file is created from the profile; a damaged or foreign one is reported,
  // moved aside to the first free name of PATH.bad, PATH.bad.1, PATH.bad.2, ... and replaced by the
  // profile's values. False when the shared state could not be loaded (a refused file, a lock held
  // too long by another process, a damaged file that could not be moved aside): `state` is then
  // left as it was, this process's own.
  bool Acquire(DeviceState& state);
  // Writes `state` back when it changed since Acquire, then unlocks. False when a change could not
  // be stored: the file could not be written, or Acquire could not load it.
  bool Release(const DeviceState& state);
  // Writes `state` under the lock; false when it could not.
  bool Store(const DeviceState& state);

  const std::string& path() const { return path_; }

 private:
  bool Lock();
  void Unlock();
  bool Load(DeviceState& state);
  bool ReplaceDamaged(const std::string& problem);
  bool Write(const std::string& text);
  bool Refuse(const std::string& problem);
  void Report(const std::string& problem);

  std::string path_;
  DeviceState profile_;
  int lockFd_ = -1;
  bool locked_ = false;
  // Whether the last wait for the lock ran out.
  bool lockOutlasted_ = false;
  // Whether this access loaded the file, and so may write it back.
  bool writable_ = false;
  // The state's text when Acquire ended, to tell a change.
  std::string loaded_;
  // The last problem reported, so a persisting one is not repeated on every access.
  std::string lastProblem_;
};

}  // namespace sim
