// The simulated device's state shared by processes through one file: the profile's own
// `key = value` lines under a format line, replaced whole (a fresh temporary file, fsync, rename)
// under a lock on a companion file, so a reader always finds a complete state and writers never
// interleave. A reader re-reads the file only when it changed, and needs no lock to read it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device/device_state.h"
#include "runtime/diagnostics.h"
#include "runtime/result.h"

namespace sim {

// The first line of every state file.
inline constexpr std::string_view kStateFileFormatLine =
    "# VorelHAL simulated device state, format 1";

// The file's text for `state`: the format line and every setting of the state, one per line, then
// a serial.comN line for each port a process shares (none in most files).
std::string FormatStateFile(const DeviceState& state);

// Whether `text` opens with the format line (after a byte order mark): a state file, whole or
// damaged. Anything else is some other file that happens to stand at the path.
bool IsStateFileText(std::string_view text);

// The state a file's text holds, or what is wrong when the text is not a state file or is damaged
// (a bad line, a setting missing or given twice). `origin` names it in the failure.
Result<DeviceState> ParseStateFile(std::string_view text, std::string_view origin);

// Which file stands at a path, as one stat tells it: a writer always renames a new inode in, and an
// edit in place changes the size or the times, so an equal identity means an unchanged file.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  int64_t modifiedSeconds, modifiedNanoseconds;
  int64_t changedSeconds, changedNanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

// One process's use of the state file at `path`. Read brings a state up to date for a read;
// Acquire and Release bracket a change: the lock is held in between, so a read-change-write by one
// process is never lost to another's. Problems are reported on standard error with the file's
// path, never thrown.
//
// The path must name a regular file, or nothing yet. A symbolic link, a directory, a FIFO, a
// device, a file over kMaxProfileSize bytes, one this process cannot read, or a regular file that
// does not open with the format line is refused and left exactly as it is: never read as a state,
// renamed or replaced. A change keeps the replaced file's mode and, where the process may set it,
// its owner; a file the process may not write takes no change.
class StateFile {
 public:
  // `profile` is the state the file starts from and falls back to.
  StateFile(std::string path, const DeviceState& profile);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Loads the file into `state`, keeping what belongs to this process (the state file's name,
  // whether it opened the device layer, its own serial ports and hardware; the shared ports are the
  // file's). The file is read again only when it changed since this object last read or wrote it,
  // and without the lock: only a missing file (created from the profile) or a damaged one (moved
  // aside to the first free name of PATH.bad, PATH.bad.1, ..., and replaced by the profile's
  // values) takes it. False when the shared state could not be loaded: `state` is then left as it
  // was, this process's own.
  bool Read(DeviceState& state);
  // Locks and reads the file into `state` for a change. Where the lock cannot be opened at all (a
  // read-only folder) the file is still read, and a change is refused at Release with that reason.
  // False when the shared state could not be loaded (as for Read, or a lock held too long by
  // another process).
  bool Acquire(DeviceState& state);
  // Writes `state` back when it changed since Acquire, then unlocks. False when a change could not
  // be stored: the file could not be written, or Acquire could not load it or take the lock.
  bool Release(const DeviceState& state);
  // Writes `state` under the lock, over nothing or a state file; false when it could not.
  bool Store(const DeviceState& state);

  const std::string& path() const { return path_; }

 private:
  bool Lock();
  void Unlock();
  bool ReadUnderLock(DeviceState& state);
  void Merge(DeviceState& state) const;
  bool ReplaceDamaged(const std::string& problem);
  bool Write(const DeviceState& shared, std::string text);
  bool Refuse(const std::string& problem);

  std::string path_;
  DeviceState profile_;
  int lockFd_ = -1;
  bool locked_ = false;
  // Why the last Lock failed, and whether it was because the lock file could not be opened.
  std::string lockProblem_;
  bool lockUnopened_ = false;
  // Whether the last wait for the lock ran out.
  bool lockOutlasted_ = false;
  // The file as this object last read or wrote it: its identity, whether it was refused, the state
  // it held and that state's text.
  std::optional<FileIdentity> seen_;
  bool seenRefused_ = false;
  DeviceState shared_;
  std::string sharedText_;
  // For the access in progress: whether a change may be written, why not when that is known, and
  // the state's text when it began, to tell a change.
  bool writable_ = false;
  std::string changeRefusal_;
  std::string accessText_;
  // Says each problem once while it persists, not on every access.
  ProblemReporter problems_;
};

}  // namespace sim
