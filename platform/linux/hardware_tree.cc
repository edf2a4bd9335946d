// Hardware files through the stand-in's table of host calls. A sysfs attribute is at most one page;
// anything larger is not an attribute. Reads open without blocking and take one read; writes open
// an existing regular file without following a link, checked by kind before and after the open.
#include "platform/linux/hardware_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/host/host_calls.h"
#include "runtime/diagnostics.h"
#include "runtime/file_read.h"

namespace linuxhw {
namespace {

constexpr size_t kAttributeLimit = 4096;

// An open attribute, closed through the table when it goes.
class Attribute {
 public:
  explicit Attribute(int fd) : fd_(fd) {}
  ~Attribute() { ce::Host().close(fd_); }
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;

 private:
  const int fd_;
};

// The descriptor `fd` (of `path`) refused unless it is a regular file; `expected`, when given, is
// the file the path named before the open.
Result<void> CheckOpenedFile(int fd, const std::string& path, const struct stat* expected) {
  struct stat info {};
  if (ce::Host().fstat(fd, &info) != 0) return SystemFailure(path, errno);
  Result<void> regular = CheckKind(info, path, FileKind::kRegular);
  if (!regular) return regular.failure();
  if (expected != nullptr && (info.st_dev != expected->st_dev || info.st_ino != expected->st_ino)) {
    return Failure{path + ": replaced while it was opened", ErrorCode::kInvalidInput};
  }
  return {};
}

}  // namespace

std::string HostPath(const Settings& settings, std::string_view relative) {
  return (std::filesystem::path(settings.root) / relative).lexically_normal().string();
}

Result<void> CheckRoot(const Settings& settings) {
  if (std::filesystem::path(settings.root).lexically_normal() == "/") return {};
  const std::string name = "linux.root " + settings.root;
  // A link given as the root is held to the rule as well as the folder it leads to.
  for (int flags : {AT_SYMLINK_NOFOLLOW, 0}) {
    struct stat info {};
    if (ce::Host().fstatat(AT_FDCWD, settings.root.c_str(), &info, flags) != 0) {
      return SystemFailure(name, errno);
    }
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
      return Failure{name + ": belongs to user " + std::to_string(info.st_uid) +
                         ", neither this process's user (" + std::to_string(::geteuid()) +
                         ") nor root, so it is not used",
                     ErrorCode::kInvalidInput};
    }
    if (flags == 0 && !S_ISDIR(info.st_mode)) {
      return Failure{name + ": not a folder", ErrorCode::kInvalidInput};
    }
  }
  return {};
}

Result<std::string> ReadAttribute(const std::string& path) {
  int fd = ce::Host().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return SystemFailure(path, errno);
  Attribute closer(fd);
  Result<void> regular = CheckOpenedFile(fd, path, nullptr);
  if (!regular) return regular.failure();
  std::array<char, kAttributeLimit + 1> buffer;
  ssize_t count = ce::Host().read(fd, buffer.data(), buffer.size());
  if (count < 0) return SystemFailure(path, errno);
  if (static_cast<size_t>(count) > kAttributeLimit) {
    return Failure{
        path + ": too large for an attribute (over " + std::to_string(kAttributeLimit) + " bytes)",
        ErrorCode::kInvalidInput};
  }
  std::string_view value(buffer.data(), static_cast<size_t>(count));
  value = value.substr(0, value.find('\n'));
  while (!value.empty() && std::strchr(" \t\r", value.back()) != nullptr) value.remove_suffix(1);
  while (!value.empty() && std::strchr(" \t", value.front()) != nullptr) value.remove_prefix(1);
  return std::string(value);
}

Result<uint32_t> ReadNumber(const std::string& path, uint32_t max) {
  Result<std::string> text = ReadAttribute(path);
  if (!text) return text.failure();
  uint32_t value = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, value);
  if (text->empty() || error != std::errc() || stop != end || value > max) {
    return Failure{path + ": '" + *text + "' is not a number 0.." + std::to_string(max),
                   ErrorCode::kInvalidInput};
  }
  return value;
}

Result<void> WriteAttribute(const std::string& path, std::string_view text) {
  struct stat before {};
  if (ce::Host().fstatat(AT_FDCWD, path.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    return SystemFailure(path, errno);
  }
  if (S_ISLNK(before.st_mode)) {
    return Failure{path + ": a symbolic link, not an attribute", ErrorCode::kInvalidInput};
  }
  if (!S_ISREG(before.st_mode)) {
    return Failure{path + ": not a regular file", ErrorCode::kInvalidInput};
  }
  int fd =
      ce::Host().open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return SystemFailure(path, errno);
  Attribute closer(fd);
  Result<void> same = CheckOpenedFile(fd, path, &before);
  if (!same) return same.failure();
  ssize_t written = ce::Host().write(fd, text.data(), text.size());
  if (written < 0) return SystemFailure(path, errno);
  if (static_cast<size_t>(written) != text.size()) {
    return Failure{path + ": took " + std::to_string(written) + " of " +
                   std::to_string(text.size()) + " bytes"};
  }
  return {};
}

Result<std::vector<std::string>> DeviceNames(const std::string& folder) {
  DIR* listing = ce::Host().opendir(folder.c_str());
  if (listing == nullptr) return SystemFailure(folder, errno);
  std::vector<std::string> names;
  int error = 0;
  while (true) {
    errno = 0;
    dirent* entry = ce::Host().readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ce::Host().closedir(listing);
  if (error != 0) return SystemFailure(folder, error);
  std::sort(names.begin(), names.end());
  return names;
}

void ReportProblem(const std::string& problem) {
  // Never destroyed: calls may come from other libraries' exit-time teardown.
  static auto* reporter = new ProblemReporter;
  reporter->Report(problem);
}

}  // namespace linuxhw
