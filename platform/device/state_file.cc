// The state file: the text is the profile's own syntax, so one reader validates both, and a file is
// only ever replaced whole by rename, so a writer killed at any moment leaves the old state or the
// new one. A damaged or foreign file is moved aside rather than overwritten, so nothing is lost;
// only a regular file is ever read or replaced, so a path naming a link or a device is harmless.
// The host is reached through the stand-in's table of host calls.
#include "platform/device/state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "platform/ce/host_calls.h"
#include "platform/device/profile.h"
#include "runtime/file_read.h"

namespace sim {
namespace {

using ce::Host;

// Another process holds the lock for one access, a few milliseconds; one that holds it far longer
// is stuck (or stopped in a debugger), and waiting for it would stop this process too.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(50);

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

// What stands at `path`: true for a regular file, false for nothing; the refusal for anything
// else. A link is refused rather than followed, so its target never stands in for the state file.
Result<bool> RegularFileOrNothing(const std::string& path) {
  struct stat info {};
  if (Host().lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return Failure{path + ": " + ErrorText(errno)};
  }
  if (S_ISLNK(info.st_mode)) return Failure{path + ": is a symbolic link"};
  Result<bool> kind = CheckKind(info, path, FileKind::kRegular);
  if (!kind) return Failure{kind.error()};
  return true;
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
    if (errno != EEXIST) return Failure{ErrorText(errno)};
  }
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

Result<DeviceState> ParseStateFile(std::string_view text, std::string_view origin) {
  std::string where(origin);
  text = WithoutByteOrderMark(text);
  size_t firstEnd = text.find('\n');
  std::string_view firstLine = text.substr(0, firstEnd);
  if (firstLine.ends_with('\r')) firstLine.remove_suffix(1);
  if (firstEnd == std::string_view::npos || firstLine != kStateFileFormatLine) {
    return Failure{where + ": not a device state file"};
  }
  ProfileResult read = ParseProfile(text, origin);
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
  writable_ = Lock() && Load(state);
  loaded_ = FormatStateFile(state);
  return writable_;
}

bool StateFile::Release(const DeviceState& state) {
  std::string text = FormatStateFile(state);
  bool stored = text == loaded_ || (writable_ && Write(text));
  if (locked_) Unlock();
  return stored;
}

bool StateFile::Store(const DeviceState& state) {
  if (!Lock()) return false;
  Result<bool> found = RegularFileOrNothing(path_);
  bool written = found ? Write(FormatStateFile(state))
                       : Refuse("cannot store the device state " + found.error());
  Unlock();
  return written;
}

bool StateFile::Load(DeviceState& state) {
  Result<bool> found = RegularFileOrNothing(path_);
  if (!found) return Refuse("cannot read the device state " + found.error());
  DeviceState shared = profile_;
  if (!*found) {
    if (!Write(FormatStateFile(profile_))) return false;
  } else {
    Result<std::string> text = Host().readWholeFile(path_, kMaxProfileSize, FileKind::kRegular);
    if (!text) return Refuse("cannot read the device state " + text.error());
    Result<DeviceState> content = ParseStateFile(*text, path_);
    if (content) {
      shared = std::move(*content);
      lastProblem_.clear();
    } else if (!ReplaceDamaged(content.error())) {
      return false;
    }
  }
  shared.stateFile = state.stateFile;
  shared.usbDeviceOpen = state.usbDeviceOpen;
  // The host's port mapping and hardware are this process's own; only the shared ports come from
  // the file.
  shared.serialPorts = state.serialPorts;
  shared.platform = state.platform;
  shared.linuxHardware = state.linuxHardware;
  state = std::move(shared);
  return true;
}

bool StateFile::ReplaceDamaged(const std::string& problem) {
  Result<std::string> aside = MoveAside(path_);
  if (!aside) {
    return Refuse(problem + "; it cannot be moved aside (" + aside.error() +
                  "), so it stays as it is");
  }
  Report(problem + "; kept as " + *aside + ", the profile's values in its place");
  return Write(FormatStateFile(profile_));
}

bool StateFile::Lock() {
  if (lockFd_ < 0) {
    std::string lockPath = path_ + ".lock";
    lockFd_ = Host().open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd_ < 0) {
      return Refuse(lockPath + ": cannot open the device state's lock (" + ErrorText(errno) + ")");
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
      return Refuse(path_ + ".lock: cannot lock the device state (" + ErrorText(errno) + ")");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      lockOutlasted_ = true;
      return Refuse(path_ + ".lock: another process has held the device state's lock for " +
                    std::to_string(kLockWait.count()) + " s");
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

bool StateFile::Write(const std::string& text) {
  // Only the lock holder writes the temporary file, so one fixed name serves. It is made afresh,
  // so whatever a writer that died half-way left there (or anyone put there) is never written into.
  std::string temporary = path_ + ".tmp";
  if (Host().unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    Report(temporary + ": cannot remove the old temporary file (" + ErrorText(errno) + ")");
    return false;
  }
  int fd = Host().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    error = WriteAll(fd, text);
    if (error == 0 && Host().fsync(fd) != 0) error = errno;
    if (Host().close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && Host().rename(temporary.c_str(), path_.c_str()) != 0) error = errno;
    // What is left of a failed write is removed by the next one.
    if (error != 0) Host().unlink(temporary.c_str());
  }
  if (error != 0) {
    Report(path_ + ": cannot write the device state (" + ErrorText(error) + ")");
    return false;
  }
  // The rename itself is durable once the folder is; the state is written either way.
  std::string folder = std::filesystem::path(path_).parent_path().string();
  int folderFd =
      Host().open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folderFd < 0 || Host().fsync(folderFd) != 0) {
    Report(path_ + ": the device state may not survive a crash (" + ErrorText(errno) + ")");
  }
  if (folderFd >= 0) Host().close(folderFd);
  return true;
}

bool StateFile::Refuse(const std::string& problem) {
  Report(problem + "; this process keeps its own state");
  return false;
}

void StateFile::Report(const std::string& problem) {
  if (problem == lastProblem_) return;
  std::cerr << problem << '\n';
  lastProblem_ = problem;
}

}  // namespace sim
