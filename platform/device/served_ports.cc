// Each claim is one byte of the lock file: the terminal's number times kPortsPerTerminal plus the
// COM number, so the lock proves the pair, not just the port. The lock is looked for with
// F_OFD_GETLK, which finds another description's lock in this process too; only a write lock
// counts, and that needs the lock file open for writing, which its owner's mode keeps to its owner.
// Everything here runs inside a device access, under the state file's lock, so a claim and a
// mapping change together for every reader.
#include "platform/device/served_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/device/profile.h"
#include "platform/host/host_calls.h"
#include "runtime/diagnostics.h"

namespace sim {
namespace {

using ce::Host;

constexpr std::string_view kTerminalFolder = "/dev/pts/";
constexpr off_t kPortsPerTerminal = 16;
static_assert(kLastMappableComNumber < kPortsPerTerminal);

// The lock file's byte for COM `number` served on `path`; none for a path that is not a
// pseudo-terminal's slave.
std::optional<off_t> LockByte(uint32_t number, std::string_view path) {
  if (!path.starts_with(kTerminalFolder)) return std::nullopt;
  path.remove_prefix(kTerminalFolder.size());
  // Six digits at most, so that the byte fits the lock's offset on a 32-bit device too.
  if (path.empty() || path.size() > 6) return std::nullopt;
  off_t terminal = 0;
  for (char c : path) {
    if (c < '0' || c > '9') return std::nullopt;
    terminal = terminal * 10 + (c - '0');
  }
  return terminal * kPortsPerTerminal + static_cast<off_t>(number);
}

std::string PortName(uint32_t number) {
  return "COM" + std::to_string(number);
}

// Why a file of `info` may not steer this process's ports, or nothing.
std::string ForeignOwner(const struct stat& info) {
  if (info.st_uid == geteuid() || info.st_uid == 0) return {};
  return "it belongs to uid " + std::to_string(info.st_uid) + ", neither this user nor root";
}

// Nothing when the state file may steer this process's ports; otherwise why not.
std::string StateFileProblem(const std::string& stateFile) {
  if (stateFile.empty()) return "no state file shares the device";
  struct stat info {};
  if (Host().lstat(stateFile.c_str(), &info) != 0) return stateFile + ": " + std::strerror(errno);
  std::string foreign = ForeignOwner(info);
  return foreign.empty() ? std::string() : stateFile + ": " + foreign;
}

// The lock file opened with `flags`, checked to be a regular file of this user or root; a missing
// file, with `flags` that do not create it, is an invalid descriptor.
Result<FileDescriptor> OpenLockFile(const std::string& stateFile, int flags) {
  std::string path = ServedPortsLockPath(stateFile);
  FileDescriptor fd(Host().open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644));
  if (fd.get() < 0) {
    if (errno == ENOENT && (flags & O_CREAT) == 0) return FileDescriptor();
    return SystemFailure(path, errno);
  }
  struct stat info {};
  if (Host().fstat(fd.get(), &info) != 0) return SystemFailure(path, errno);
  if (!S_ISREG(info.st_mode)) return Failure{path + ": not a regular file"};
  if (std::string foreign = ForeignOwner(info); !foreign.empty()) {
    return Failure{path + ": " + foreign};
  }
  return fd;
}

flock ByteLock(off_t byte) {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// Whether a live server holds COM `number` on `path`; why that cannot be told, when the lock file
// may not steer this process's ports.
Result<bool> HeldLive(const std::string& stateFile, uint32_t number, const std::string& path) {
  std::optional<off_t> byte = LockByte(number, path);
  if (!byte) return false;
  Result<FileDescriptor> fd = OpenLockFile(stateFile, O_RDONLY);
  if (!fd) return fd.failure();
  if (fd->get() < 0) return false;
  flock lock = ByteLock(*byte);
  if (Host().fcntl(fd->get(), F_OFD_GETLK, &lock) != 0) {
    return SystemFailure(ServedPortsLockPath(stateFile), errno);
  }
  return lock.l_type == F_WRLCK;
}

// One diagnostic, not repeated while the same problem persists (whichever thread reports it).
// Never destroyed: calls may come from other libraries' exit-time teardown.
void Report(const std::string& problem) {
  static auto* reporter = new ProblemReporter;
  reporter->Report(problem);
}

}  // namespace

std::string ServedPortsLockPath(const std::string& stateFile) {
  return stateFile + ".ports.lock";
}

Result<ServedPortClaim> ClaimServedPort(DeviceState& state, uint32_t number,
                                        const std::string& path) {
  std::optional<off_t> byte = LockByte(number, path);
  if (!byte) return Failure{path + ": not a pseudo-terminal's slave"};
  if (std::string problem = StateFileProblem(state.stateFile); !problem.empty()) {
    return Failure{problem};
  }
  auto mapped = state.sharedSerialPorts.find(number);
  if (mapped != state.sharedSerialPorts.end()) {
    Result<bool> live = HeldLive(state.stateFile, number, mapped->second);
    if (!live) return live.failure();
    if (*live) return Failure{PortName(number) + " is served already, on " + mapped->second};
  }
  Result<FileDescriptor> fd = OpenLockFile(state.stateFile, O_RDWR | O_CREAT);
  if (!fd) return fd.failure();
  flock lock = ByteLock(*byte);
  if (Host().fcntl(fd->get(), F_OFD_SETLK, &lock) != 0) {
    int error = errno;
    return Failure{ServedPortsLockPath(state.stateFile) + ": cannot lock " + PortName(number) +
                       " (" + std::strerror(error) + ")",
                   ErrorCode::kSystem, error};
  }
  state.sharedSerialPorts[number] = path;
  return std::move(*fd);
}

std::optional<std::string> UsableSharedPort(DeviceState& state, uint32_t number) {
  auto mapped = state.sharedSerialPorts.find(number);
  if (mapped == state.sharedSerialPorts.end()) return std::nullopt;
  std::string mapping = PortName(number) + " = " + mapped->second;
  if (std::string problem = StateFileProblem(state.stateFile); !problem.empty()) {
    Report(problem + "; its shared " + mapping + " is ignored");
    return std::nullopt;
  }
  Result<bool> live = HeldLive(state.stateFile, number, mapped->second);
  if (!live) {
    Report(live.error() + "; the shared " + mapping + " is ignored");
    return std::nullopt;
  }
  if (!*live) {
    Report(state.stateFile + ": the shared " + mapping +
           " is dropped: no server holds that terminal any more");
    state.sharedSerialPorts.erase(mapped);
    return std::nullopt;
  }
  return mapped->second;
}

std::map<uint32_t, std::string> UsableSharedPorts(DeviceState& state) {
  std::map<uint32_t, std::string> usable;
  for (uint32_t number = 1; number <= kLastMappableComNumber; ++number) {
    if (std::optional<std::string> path = UsableSharedPort(state, number)) usable[number] = *path;
  }
  return usable;
}

}  // namespace sim
