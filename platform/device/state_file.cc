// The state file: the text is the profile's own syntax, so one reader validates both, and a file is
// only ever replaced whole by rename, so a writer killed at any moment leaves the old state or the
// new one, and a reader needs no lock. A damaged state file is moved aside rather than overwritten,
// so nothing is lost; a file that is not a state file, or not a regular file, is never touched.
// The host is reached through the stand-in's table of host calls.
#include "platform/device/state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/device/profile.h"
#include "platform/host/host_calls.h"
#include "runtime/diagnostics.h"
#include "runtime/file_read.h"

namespace sim {
namespace {

using ce::Host;

// Another process holds the lock for one access, a few milliseconds; one that holds it far longer
// is stuck (or stopped in a debugger), and waiting for it would stop this process too.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(50);

// Names tried for a temporary file before a write gives up: each is taken only if nothing stands
// there, so another user's files in a shared folder can only make a name be tried again.
constexpr int kTemporaryNameTries = 100;

// 0, or the errno that stopped the writing (EIO for a write that took nothing).
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = Host().write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

FileIdentity IdentityOf(const struct stat& info) {
  return {info.st_dev,          info.st_ino,         info.st_size,        info.st_mtim.tv_sec,
          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// What stands at `path`: a regular file's identity, or nothing; the refusal for anything else. A
// link is refused rather than followed, so its target never stands in for the state file.
Result<std::optional<FileIdentity>> RegularFileOrNothing(const std::string& path) {
  struct stat info {};
  if (Host().lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<FileIdentity>();
    return SystemFailure(path, errno);
  }
  if (S_ISLNK(info.st_mode)) return Failure{path + ": is a symbolic link"};
  Result<void> kind = CheckKind(info, path, FileKind::kRegular);
  if (!kind) return kind.failure();
  return std::optional(IdentityOf(info));
}

// Renames `path` to the first free one of PATH.bad, PATH.bad.1, PATH.bad.2, ...; the rename never
// replaces a file, so a race with another process cannot lose an earlier damaged file either.
Result<std::string> MoveAside(const std::string& path) {
  for (unsigned number = 0;; ++number) {
    std::string aside = path + ".bad";
    if (number != 0) aside += '.' + std::to_string(number);
    if (Host().renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    int error = errno;
    if (error != EEXIST) return Failure{ErrorText(error), ErrorCode::kSystem, error};
  }
}

// A name beside `path` that no earlier write of any process is likely to have used: the process,
// a count and the clock, mixed so that names differ in every digit.
std::string TemporaryName(const std::string& path) {
  static std::atomic<uint64_t> count{0};
  uint64_t mixed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(getpid()) << 40) ^ (count++ * 0x9E3779B97F4A7C15u);
  mixed ^= mixed >> 31;
  mixed *= 0xBF58476D1CE4E5B9u;
  mixed ^= mixed >> 29;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp.%012llx",
                static_cast<unsigned long long>(mixed & 0xFFFFFFFFFFFFu));
  return path + suffix;
}

// A new, empty temporary file beside `path`, made by this call alone (O_EXCL, no link followed).
Result<std::pair<int, std::string>> CreateTemporary(const std::string& path) {
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryNameTries && error == EEXIST; ++attempt) {
    std::string name = TemporaryName(path);
    int fd = Host().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair(fd, std::move(name));
    error = errno;
  }
  return Failure{ErrorText(error), ErrorCode::kSystem, error};
}

// Gives the new file `fd` the owner and mode of the file it replaces. Only root may give a file
// to another user; any other process keeps at least the group where it may, and is the owner
// otherwise, as it would be of any file it writes. 0, or the errno that stopped it.
int KeepOwnerAndMode(int fd, const struct stat& replaced) {
  if (Host().fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (Host().fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM) {
      return errno;
    }
  }
  return Host().fchmod(fd, replaced.st_mode & 07777) == 0 ? 0 : errno;
}

}  // namespace

std::string FormatStateFile(const DeviceState& state) {
  std::string text(kStateFileFormatLine);
  text += '\n';
  for (const Setting& setting : Settings(state)) {
    text += setting.key;
    text += " = ";
    text += setting.value;
    text += '\n';
  }
  // Only while a process shares a port, so a file without one reads as it always has.
  for (const auto& [number, path] : state.sharedSerialPorts) {
    text += std::string(kSerialPortKeyPrefix) + std::to_string(number) + " = " + path + '\n';
  }
  return text;
}

bool IsStateFileText(std::string_view text) {
  text = WithoutByteOrderMark(text);
  size_t firstEnd = text.find('\n');
  std::string_view firstLine = text.substr(0, firstEnd);
  if (firstLine.ends_with('\r')) firstLine.remove_suffix(1);
  return firstEnd != std::string_view::npos && firstLine == kStateFileFormatLine;
}

Result<DeviceState> ParseStateFile(std::string_view text, std::string_view origin) {
  std::string where(origin);
  if (!IsStateFileText(text)) return Failure{where + ": not a device state file"};
  ProfileResult read = ParseProfile(WithoutByteOrderMark(text), origin);
  if (!read.problems.empty()) return Failure{read.problems.front()};
  std::set<std::string, std::less<>> expected;
  for (const Setting& setting : Settings(DeviceState{})) expected.emplace(setting.key);
  std::set<std::string, std::less<>> seen;
  for (const std::string& key : read.keys) {
    // A shared port is optional; the profile's reader has checked its number and path.
    bool sharedPort = key.starts_with(kSerialPortKeyPrefix);
    if (!expected.contains(key) && !sharedPort) {
      return Failure{where + ": damaged device state: " + key + " does not belong in it"};
    }
    if (!seen.insert(key).second) {
      return Failure{where + ": damaged device state: " + key + " given twice"};
    }
  }
  for (const std::string& key : expected) {
    if (!seen.contains(key)) {
      return Failure{where + ": damaged device state: no value for " + key};
    }
  }
  read.state.sharedSerialPorts = std::move(read.state.serialPorts);
  read.state.serialPorts.clear();
  return std::move(read.state);
}

StateFile::StateFile(std::string path, const DeviceState& profile)
    : path_(std::move(path)), profile_(profile) {}

StateFile::~StateFile() {
  if (lockFd_ >= 0) Host().close(lockFd_);
}

bool StateFile::Acquire(DeviceState& state) {
  changeRefusal_.clear();
  bool locked = Lock();
  bool loaded = false;
  if (locked || lockUnopened_) {
    // A writer replaces the file whole, so reading needs no lock; only a change does.
    if (!locked) changeRefusal_ = lockProblem_ + "; the change is not stored";
    loaded = Read(state);
  } else {
    Refuse(lockProblem_);
  }
  writable_ = loaded && locked;
  accessText_ = loaded ? sharedText_ : FormatStateFile(state);
  return loaded;
}

bool StateFile::Release(const DeviceState& state) {
  std::string text = FormatStateFile(state);
  bool stored = text == accessText_;
  if (!stored && writable_) {
    stored = Write(state, std::move(text));
  } else if (!stored && !changeRefusal_.empty()) {
    problems_.Report(changeRefusal_);
  }
  if (locked_) Unlock();
  return stored;
}

bool StateFile::Store(const DeviceState& state) {
  if (!Lock()) return Refuse(lockProblem_);
  Result<std::optional<FileIdentity>> found = RegularFileOrNothing(path_);
  Result<std::string> text = std::string();
  if (found && *found) text = Host().readWholeFile(path_, kMaxProfileSize, FileKind::kRegular);
  bool written = false;
  if (!found || !text) {
    Refuse("cannot store the device state " + (found ? text.error() : found.error()));
  } else if (*found && !IsStateFileText(*text)) {
    Refuse("cannot store the device state " + path_ +
           ": not a device state file, so it is left as it is");
  } else {
    written = Write(state, FormatStateFile(state));
  }
  Unlock();
  return written;
}

bool StateFile::Read(DeviceState& state) {
  Result<std::optional<FileIdentity>> found = RegularFileOrNothing(path_);
  if (!found) return Refuse("cannot read the device state " + found.error());
  if (!*found) {
    // Made from the profile under the lock, so it never replaces a file a writer just put there.
    if (!locked_) return ReadUnderLock(state);
    if (!Write(profile_, FormatStateFile(profile_))) return false;
  } else if (seen_ != **found) {
    Result<std::string> text = Host().readWholeFile(path_, kMaxProfileSize, FileKind::kRegular);
    if (!text) return Refuse("cannot read the device state " + text.error());
    Result<DeviceState> content = ParseStateFile(*text, path_);
    if (content) {
      seen_ = **found;
      seenRefused_ = false;
      shared_ = std::move(*content);
      sharedText_ = FormatStateFile(shared_);
      problems_.Forget();
    } else if (!IsStateFileText(*text)) {
      // Someone's own file at the path: it is remembered, so it is not read again on every access.
      seen_ = **found;
      seenRefused_ = true;
      return Refuse("cannot read the device state " + content.error() + ", so it is left as it is");
    } else if (!locked_) {
      return ReadUnderLock(state);
    } else if (!ReplaceDamaged(content.error())) {
      return false;
    }
  } else if (seenRefused_) {
    return false;  // reported when it was first seen
  }
  Merge(state);
  return true;
}

bool StateFile::ReadUnderLock(DeviceState& state) {
  if (!Lock()) return Refuse(lockProblem_);
  bool loaded = Read(state);
  Unlock();
  return loaded;
}

void StateFile::Merge(DeviceState& state) const {
  DeviceState merged = shared_;
  merged.stateFile = std::move(state.stateFile);
  merged.usbDeviceOpen = state.usbDeviceOpen;
  // The host's port mapping and hardware are this process's own; only the shared ports come from
  // the file.
  merged.serialPorts = std::move(state.serialPorts);
  merged.platform = state.platform;
  merged.linuxHardware = std::move(state.linuxHardware);
  state = std::move(merged);
}

bool StateFile::ReplaceDamaged(const std::string& problem) {
  Result<std::string> aside = MoveAside(path_);
  if (!aside) {
    return Refuse(problem + "; it cannot be moved aside (" + aside.error() +
                  "), so it stays as it is");
  }
  problems_.Report(problem + "; kept as " + *aside + ", the profile's values in its place");
  return Write(profile_, FormatStateFile(profile_));
}

bool StateFile::Lock() {
  lockUnopened_ = false;
  if (lockFd_ < 0) {
    std::string lockPath = path_ + ".lock";
    lockFd_ = Host().open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A lock file this process may not write (another user's, or in a read-only folder) still
    // takes a lock when it can be read.
    int error = errno;
    if (lockFd_ < 0 && (error == EACCES || error == EROFS)) {
      lockFd_ = Host().open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
      if (lockFd_ < 0 && errno != ENOENT) error = errno;
    }
    if (lockFd_ < 0) {
      lockUnopened_ = true;
      lockProblem_ = lockPath + ": cannot open the device state's lock (" + ErrorText(error) + ")";
      return false;
    }
  }
  // Once a holder has outlasted the wait, later accesses only try until the lock is free again, so
  // a stuck holder costs this process one wait, not one on every access.
  auto deadline =
      std::chrono::steady_clock::now() + (lockOutlasted_ ? std::chrono::seconds(0) : kLockWait);
  auto pause = std::chrono::milliseconds(1);
  while (Host().flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      lockProblem_ = path_ + ".lock: cannot lock the device state (" + ErrorText(errno) + ")";
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      lockOutlasted_ = true;
      lockProblem_ = path_ + ".lock: another process has held the device state's lock for " +
                     std::to_string(kLockWait.count()) + " s";
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::milliseconds>(pause * 2, kLockPoll);
  }
  locked_ = true;
  lockOutlasted_ = false;
  return true;
}

void StateFile::Unlock() {
  // Closing the descriptor would release the lock as well, so a failed unlock cannot keep it.
  if (Host().flock(lockFd_, LOCK_UN) != 0) {
    Host().close(lockFd_);
    lockFd_ = -1;
  }
  locked_ = false;
}

bool StateFile::Write(const DeviceState& shared, std::string text) {
  // The rename needs only the folder's permission; the file's own says who may change the state.
  struct stat replaced {};
  bool replacing = Host().lstat(path_.c_str(), &replaced) == 0;
  if (replacing && Host().faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    problems_.Report(path_ + ": cannot write the device state (" + ErrorText(errno) + ")");
    return false;
  }
  Result<std::pair<int, std::string>> temporary = CreateTemporary(path_);
  int error = 0;
  if (!temporary) {
    problems_.Report(path_ + ": cannot write the device state (a temporary file beside it: " +
                     temporary.error() + ")");
    return false;
  }
  auto [fd, name] = *temporary;
  error = WriteAll(fd, text);
  if (error == 0 && replacing) error = KeepOwnerAndMode(fd, replaced);
  if (error == 0 && Host().fsync(fd) != 0) error = errno;
  if (Host().close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && Host().rename(name.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    Host().unlink(name.c_str());
    problems_.Report(path_ + ": cannot write the device state (" + ErrorText(error) + ")");
    return false;
  }
  // What this process wrote is what it has seen: the next access reads nothing unless another
  // process changes the file.
  struct stat written {};
  seen_.reset();
  if (Host().lstat(path_.c_str(), &written) == 0) seen_ = IdentityOf(written);
  seenRefused_ = false;
  shared_ = shared;
  sharedText_ = std::move(text);
  // The rename itself is durable once the folder is; the state is written either way.
  std::string folder = std::filesystem::path(path_).parent_path().string();
  int folderFd =
      Host().open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folderFd < 0 || Host().fsync(folderFd) != 0) {
    problems_.Report(path_ + ": the device state may not survive a crash (" + ErrorText(errno) +
                     ")");
  }
  if (folderFd >= 0) Host().close(folderFd);
  return true;
}

bool StateFile::Refuse(const std::string& problem) {
  problems_.Report(problem + "; this process keeps its own state");
  return false;
}

}  // namespace sim
