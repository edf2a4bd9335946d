// The device profile reader on any text: it never crashes, every problem names its origin and
// line, and the state it reads, written out as settings, reads back as the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/device/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sim::ProfileResult read = sim::ParseProfile(text, "fuzz");
  for (const std::string& problem : read.problems) {
    if (!problem.starts_with("fuzz:")) std::abort();
  }
  std::string written;
  for (const sim::Setting& setting : sim::Settings(read.state)) {
    written += std::string(setting.key) + " = " + setting.value + "\n";
  }
  sim::ProfileResult again = sim::ParseProfile(written, "again");
  if (!again.problems.empty()) std::abort();
  std::string rewritten;
  for (const sim::Setting& setting : sim::Settings(again.state)) {
    rewritten += std::string(setting.key) + " = " + setting.value + "\n";
  }
  if (rewritten != written) std::abort();
  return 0;
}
