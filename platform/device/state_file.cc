// The state file: the text is the profile's own syntax, so one reader validates both, and a file is
// only ever replaced whole by rename, so a writer killed at any moment leaves the old state or the
// new one. A damaged or foreign file is moved aside rather than overwritten, so nothing is lost.
#include "platform/device/state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "platform/device/profile.h"

namespace sim {
namespace {

// A state file is a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxStateFileSize = 64 * 1024;

// The whole file, or the errno that prevented reading it (EFBIG when it is too large).
int ReadWhole(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[4096];
  int error = 0;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxStateFileSize) {
      error = EFBIG;
      break;
    }
  }
  close(fd);
  return error;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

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
  return text;
}

StateFileContent ParseStateFile(std::string_view text, std::string_view origin) {
  std::string where(origin);
  if (!text.starts_with(kStateFileFormatLine) ||
      !text.substr(kStateFileFormatLine.size()).starts_with('\n')) {
    return {std::nullopt, where + ": not a device state file"};
  }
  ProfileResult read = ParseProfile(text, origin);
  if (!read.problems.empty()) return {std::nullopt, read.problems.front()};
  std::set<std::string, std::less<>> expected;
  for (const Setting& setting : Settings(DeviceState{})) expected.emplace(setting.key);
  std::set<std::string, std::less<>> seen;
  for (const std::string& key : read.keys) {
    if (!expected.contains(key)) {
      return {std::nullopt, where + ": damaged device state: " + key + " does not belong in it"};
    }
    if (!seen.insert(key).second) {
      return {std::nullopt, where + ": damaged device state: " + key + " given twice"};
    }
  }
  for (const std::string& key : expected) {
    if (!seen.contains(key)) {
      return {std::nullopt, where + ": damaged device state: no value for " + key};
    }
  }
  return {std::move(read.state), {}};
}

StateFile::StateFile(std::string path, const DeviceState& profile)
    : path_(std::move(path)), profile_(profile) {}

StateFile::~StateFile() {
  if (lockFd_ >= 0) close(lockFd_);
}

void StateFile::Acquire(DeviceState& state) {
  writable_ = false;
  if (!Lock()) return;
  std::string text;
  int error = ReadWhole(path_, text);
  DeviceState shared = profile_;
  if (error == ENOENT) {
    Write(FormatStateFile(profile_));
  } else if (error != 0 && error != EFBIG) {
    // Someone else's file, or no file at all: leave it be and keep this process's own state.
    Report(path_ + ": cannot read the device state (" + ErrorText(error) +
           "); this process keeps its own");
    loaded_.clear();
    return;
  } else {
    StateFileContent content = ParseStateFile(error == EFBIG ? std::string_view{} : text, path_);
    if (content.state) {
      shared = std::move(*content.state);
      lastProblem_.clear();
    } else {
      std::string aside = path_ + ".bad";
      bool kept = rename(path_.c_str(), aside.c_str()) == 0;
      Report(content.problem + (kept ? "; kept as " + aside : "; could not keep it") +
             ", the profile's values in its place");
      Write(FormatStateFile(profile_));
    }
  }
  shared.stateFile = state.stateFile;
  shared.usbDeviceOpen = state.usbDeviceOpen;
  shared.serialPorts = state.serialPorts;  // the host's port mapping is this process's own
  state = std::move(shared);
  loaded_ = FormatStateFile(state);
  writable_ = true;
}

void StateFile::Release(const DeviceState& state) {
  if (!locked_) return;
  if (writable_) {
    std::string text = FormatStateFile(state);
    if (text != loaded_) Write(text);
  }
  Unlock();
}

void StateFile::Store(const DeviceState& state) {
  if (!Lock()) return;
  Write(FormatStateFile(state));
  Unlock();
}

bool StateFile::Lock() {
  if (lockFd_ < 0) {
    std::string lockPath = path_ + ".lock";
    lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd_ < 0) {
      Report(lockPath + ": cannot open the device state's lock (" + ErrorText(errno) +
             "); this process keeps its own state");
      return false;
    }
  }
  while (flock(lockFd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      Report(path_ + ".lock: cannot lock the device state (" + ErrorText(errno) + ")");
      return false;
    }
  }
  locked_ = true;
  return true;
}

void StateFile::Unlock() {
  flock(lockFd_, LOCK_UN);
  locked_ = false;
}

bool StateFile::Write(const std::string& text) {
  // Only the lock holder writes the temporary file, so one fixed name serves, and a writer that
  // died half-way leaves nothing the next one does not truncate.
  std::string temporary = path_ + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  bool written = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0;
  int error = errno;
  if (fd >= 0) written = (close(fd) == 0) && written;
  if (written && rename(temporary.c_str(), path_.c_str()) != 0) {
    error = errno;
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    Report(path_ + ": cannot write the device state (" + ErrorText(error) + ")");
    return false;
  }
  // The rename itself is durable once the folder is.
  std::string folder = std::filesystem::path(path_).parent_path().string();
  int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}

void StateFile::Report(const std::string& problem) {
  if (problem == lastProblem_) return;
  std::cerr << problem << '\n';
  lastProblem_ = problem;
}

}  // namespace sim
