// The report line is formatted into a per-thread buffer, so reports raised on several threads at
// once never share one, and thrown as a (non-const) character pointer to it.
#include "runtime/fatal_report.h"

#include <cstdio>

namespace {
constexpr int32_t kAllocationFailed = 15;
thread_local char t_report[256];
}  // namespace

void FatalReport(int32_t code, const char* text, int32_t a, int32_t b, int32_t c, int32_t d) {
  std::snprintf(t_report, sizeof t_report, "QKDerr:%d-%s-%d,%d,%d,%d", code,
                text == nullptr ? "" : text, a, b, c, d);
  throw static_cast<char*>(t_report);
}

void CheckAllocation(const void* pointer, int32_t elementSize, int32_t count) {
  if (pointer == nullptr) FatalReport(kAllocationFailed, "", elementSize, count, -1, -1);
}
