// The report is thrown as an exception object that holds the character pointer followed by the
// text it points to, so the runtime frees the text together with the exception when the last
// handler is done: no shared buffer, nothing overwritten by a later report, on any thread.
#include "runtime/fatal_report.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

namespace {
constexpr int32_t kAllocationFailed = 15;
constexpr size_t kReportSize = 256;
}  // namespace

void FatalReport(int32_t code, const char* text, int32_t a, int32_t b, int32_t c, int32_t d) {
  char line[kReportSize];
  std::snprintf(line, sizeof line, "QKDerr:%d-%s-%d,%d,%d,%d", code, text == nullptr ? "" : text, a,
                b, c, d);
  size_t size = std::strlen(line) + 1;
  void* object = abi::__cxa_allocate_exception(sizeof(char*) + size);
  char* report = static_cast<char*>(object) + sizeof(char*);
  std::memcpy(report, line, size);
  new (object) char*(report);
  abi::__cxa_throw(object, const_cast<std::type_info*>(&typeid(char*)), nullptr);
}

void CheckAllocation(const void* pointer, int32_t elementSize, int32_t count) {
  if (pointer == nullptr) FatalReport(kAllocationFailed, "", elementSize, count, -1, -1);
}
