// What every command shares: quoting an input in a message, the usage and failure messages, and
// running a device command on the library once it is loaded.
#include "tools/halctl/command.h"

#include <charconv>
#include <iostream>

std::optional<long long> ParseInt(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Abbreviated(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

int Usage(std::string_view synopsis) {
  std::cerr << "usage: halctl " << synopsis << '\n';
  return kExitUsage;
}

int Failed(std::string_view message, int code) {
  std::cerr << "halctl: " << message << '\n';
  return code;
}

int RunOnDevice(HalAccess& hal, const Output& out, const DeviceRun& run) {
  Result<const HalLibrary*> library = hal.Open();
  if (!library) return Failed(library.error(), kExitNoLibrary);
  return run(**library, out);
}

CommandRun OnDevice(DeviceRun run) {
  return [run = std::move(run)](HalAccess& hal, const Output& out) {
    return RunOnDevice(hal, out, run);
  };
}

CommandRun Offline(std::function<int(const Output& out)> run) {
  return [run = std::move(run)](HalAccess&, const Output& out) { return run(out); };
}
