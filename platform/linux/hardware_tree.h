// The Linux back-end's access to the host's hardware files (sysfs and configfs) under the root the
// profile names, so that tests run it against a fake tree. Every host call goes through the
// stand-in's table, so a test can fail any of them; each failure names the path and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/settings.h"
#include "runtime/result.h"

namespace linuxhw {

// `relative` (a path such as "sys/class/backlight") under the hardware root.
std::string HostPath(const Settings& settings, std::string_view relative);

// A root other than "/" must be a folder of this process's user or of root: another user could
// otherwise choose what the back-end reads and writes.
Result<void> CheckRoot(const Settings& settings);

// An attribute's value: its first line without the spaces around it. One value per file, read in
// one read as sysfs gives it; a fake tree written in place may hold an older value's tail after
// the line, which is not part of the value.
Result<std::string> ReadAttribute(const std::string& path);

// An attribute holding a decimal number no greater than `max`.
Result<uint32_t> ReadNumber(const std::string& path, uint32_t max);

// Writes `text` into an existing attribute in one write, as the kernel takes a value. Only a
// regular file is written: a symbolic link (checked before the open, and the open follows none)
// or anything else is refused, and nothing is truncated. A refusal of the host is a kSystem
// failure with its errno.
Result<void> WriteAttribute(const std::string& path, std::string_view text);

// The names in `folder` but "." and "..", in name order.
Result<std::vector<std::string>> DeviceNames(const std::string& folder);

// Says `problem` through the diagnostics sink, once while it stays the same, so a failing call that
// an application repeats does not flood it.
void ReportProblem(const std::string& problem);

// `result`, its failure reported.
template <class T>
Result<T> Reported(Result<T> result) {
  if (!result) ReportProblem(result.error());
  return result;
}

}  // namespace linuxhw
