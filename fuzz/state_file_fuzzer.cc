// The state file reader on any text: it never crashes, it accepts a text only with every setting
// once and none that does not belong, and what it accepts it writes back as the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/device/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<sim::DeviceState> read = sim::ParseStateFile(text, "fuzz");
  if (read.ok() == !read.error().empty()) std::abort();
  if (!read) return 0;
  if (!read->stateFile.empty()) std::abort();
  std::string written = sim::FormatStateFile(*read);
  Result<sim::DeviceState> again = sim::ParseStateFile(written, "again");
  if (!again || sim::FormatStateFile(*again) != written) std::abort();
  return 0;
}
