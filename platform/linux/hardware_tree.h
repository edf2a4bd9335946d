// The Linux back-end's access to the host's hardware files (sysfs and configfs) under the root the
// profile names, so that tests run it against a fake tree. Reads are bounded and checked like any
// named file; each failure names the path and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace linuxhw {

// `relative` (a path such as "sys/class/backlight") under the hardware root.
std::string HostPath(const sim::LinuxHardware& hardware, std::string_view relative);

// An attribute's text without the line end and spaces around it.
Result<std::string> ReadAttribute(const std::string& path);

// An attribute holding a decimal number no greater than `max`.
Result<uint32_t> ReadNumber(const std::string& path, uint32_t max);

// Writes `text` into an existing attribute in one write, as the kernel takes a value.
Result<bool> WriteAttribute(const std::string& path, std::string_view text);

// The names in `folder`, in name order.
Result<std::vector<std::string>> DeviceNames(const std::string& folder);

// Says `problem` on standard error, once while it stays the same, so a failing call that an
// application repeats does not flood it.
void ReportProblem(const std::string& problem);

// `result` when it holds a value; otherwise reports its failure and gives `failed`.
template <class T>
T ValueOr(const Result<T>& result, T failed) {
  if (result) return *result;
  ReportProblem(result.error());
  return failed;
}

}  // namespace linuxhw
