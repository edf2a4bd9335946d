// Hardware files through the stand-in's table of host calls, so tests can fail any of them. A
// sysfs attribute is at most one page; anything larger is not an attribute. Writes open an
// existing file without blocking and refuse anything but a regular file, as sysfs presents them.
#include "platform/linux/hardware_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "platform/ce/host_calls.h"

namespace linuxhw {
namespace {

constexpr size_t kAttributeLimit = 4096;

Failure SystemFailure(const std::string& path, int error) {
  return Failure{path + ": " + std::strerror(error)};
}

}  // namespace

std::string HostPath(const sim::LinuxHardware& hardware, std::string_view relative) {
  return (std::filesystem::path(hardware.root) / relative).lexically_normal().string();
}

Result<std::string> ReadAttribute(const std::string& path) {
  Result<std::string> text = ce::Host().readWholeFile(path, kAttributeLimit, FileKind::kRegular);
  if (!text) return Failure{text.error()};
  std::string_view value = *text;
  while (!value.empty() && std::strchr(" \t\r\n", value.back()) != nullptr) value.remove_suffix(1);
  while (!value.empty() && std::strchr(" \t", value.front()) != nullptr) value.remove_prefix(1);
  return std::string(value);
}

Result<uint32_t> ReadNumber(const std::string& path, uint32_t max) {
  Result<std::string> text = ReadAttribute(path);
  if (!text) return Failure{text.error()};
  uint32_t value = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, value);
  if (text->empty() || error != std::errc() || stop != end || value > max) {
    return Failure{path + ": '" + *text + "' is not a number 0.." + std::to_string(max)};
  }
  return value;
}

Result<bool> WriteAttribute(const std::string& path, std::string_view text) {
  int fd = ce::Host().open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return SystemFailure(path, errno);
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SystemFailure(path, errno);
  Result<bool> regular = CheckKind(info, path, FileKind::kRegular);
  if (!regular) return regular;
  ssize_t written = ce::Host().write(fd, text.data(), text.size());
  if (written < 0) return SystemFailure(path, errno);
  if (static_cast<size_t>(written) != text.size()) {
    return Failure{path + ": took " + std::to_string(written) + " of " +
                   std::to_string(text.size()) + " bytes"};
  }
  return true;
}

Result<std::vector<std::string>> DeviceNames(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return Failure{folder + ": " + error.message()};
  std::vector<std::string> names;
  // Stepped with an error code: the stand-in never throws.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    names.push_back(entries->path().filename().string());
  }
  if (error) return Failure{folder + ": " + error.message()};
  std::sort(names.begin(), names.end());
  return names;
}

void ReportProblem(const std::string& problem) {
  // Never destroyed: calls may come from other libraries' exit-time teardown.
  static auto* mutex = new std::mutex;
  static auto* last = new std::string;
  std::lock_guard<std::mutex> lock(*mutex);
  if (problem == *last) return;
  std::cerr << problem << '\n';
  *last = problem;
}

}  // namespace linuxhw
