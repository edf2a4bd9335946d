// The simulated device's state shared by processes through one file: the profile's own
// `key = value` lines under a format line, replaced whole (temporary file, fsync, rename) under a
// lock on a companion file, so a reader always finds a complete state and writers never interleave.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/device/device_state.h"

namespace sim {

// The first line of every state file.
inline constexpr std::string_view kStateFileFormatLine = "# VorelHAL simulated device state, format 1";

// The file's text for `state`: the format line and every setting of the state, one per line.
std::string FormatStateFile(const DeviceState& state);

// The state a file's text holds, or nothing and what is wrong when the text is not a state file
// or is damaged (a bad line, a setting missing or given twice). `origin` names it in the problem.
struct StateFileContent {
  std::optional<DeviceState> state;
  std::string problem;
};
StateFileContent ParseStateFile(std::string_view text, std::string_view origin);

// One process's use of the state file at `path`. Acquire and Release bracket each access to the
// device: the lock is held in between, so a read-change-write by one process is never lost to
// another's. Problems are reported on standard error with the file's path, never thrown.
class StateFile {
 public:
  // `profile` is the state the file starts from and falls back to.
  StateFile(std::string path, const DeviceState& profile);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Locks and loads the file into `state`, keeping what belongs to this process (the state file's
  // name, whether it opened the device layer). A missing file is created from the profile; a
  // damaged or foreign one is reported, kept beside it as PATH.bad and replaced by the profile's
  // values. A file this process cannot read is left alone, and the process keeps its own state.
  void Acquire(DeviceState& state);
  // Writes `state` back when it changed since Acquire, then unlocks.
  void Release(const DeviceState& state);
  // Writes `state` under the lock.
  void Store(const DeviceState& state);

  const std::string& path() const { return path_; }

 private:
  bool Lock();
  void Unlock();
  bool Write(const std::string& text);
  void Report(const std::string& problem);

  std::string path_;
  DeviceState profile_;
  int lockFd_ = -1;
  bool locked_ = false;
  // Whether this access loaded the file, and so may write it back.
  bool writable_ = false;
  // The file's text as loaded by Acquire.
  std::string loaded_;
  // The last problem reported, so a persisting one is not repeated on every access.
  std::string lastProblem_;
};

}  // namespace sim
