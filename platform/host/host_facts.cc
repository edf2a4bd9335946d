// Host readings behind the stand-ins: files of the running Linux system and iconv, both reached
// through the table of host calls, read afresh at every call and parsed from memory.
#include "platform/host/host_facts.h"

#include <sstream>

#include "platform/host/host_calls.h"
#include "runtime/byte_order.h"

namespace ce {
namespace {

// The system files read here are a few kilobytes; one far larger is not what it seems.
constexpr size_t kMaxHostFileSize = 64 * 1024;

// The content of a system file as a stream of lines; empty when it cannot be read.
std::istringstream SystemFile(const char* path) {
  Result<std::string> text = Host().readWholeFile(path, kMaxHostFileSize, FileKind::kRegular);
  return std::istringstream(text ? std::move(*text) : std::string());
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigitValue(hex[i]);
    int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> HostMachineId() {
  std::istringstream file = SystemFile("/etc/machine-id");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  if (line.size() != 32) return std::nullopt;
  return ParseHexBytes(line);
}

std::optional<std::string> HostOsPrettyName() {
  std::istringstream file = SystemFile("/etc/os-release");
  std::string line;
  constexpr std::string_view kKey = "PRETTY_NAME=";
  while (std::getline(file, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
}

HostMemory HostMemoryStatus() {
  std::istringstream file = SystemFile("/proc/meminfo");
  HostMemory memory;
  std::string key;
  uint64_t kibibytes = 0;
  std::string unit;
  while (file >> key >> kibibytes) {
    std::getline(file, unit);
    if (key == "MemTotal:") memory.total = kibibytes * 1024;
    if (key == "MemAvailable:") memory.available = kibibytes * 1024;
  }
  return memory;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  iconv_t converter = Host().iconv_open("UTF-16LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(text);
  std::string output(text.size() * 2 + 2, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = output.data();
  size_t outLeft = output.size();
  size_t result = Host().iconv(converter, &in, &inLeft, &out, &outLeft);
  Host().iconv_close(converter);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  size_t units = (output.size() - outLeft) / 2;
  std::u16string wide(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    wide[i] = static_cast<char16_t>(LoadLe16(output.data() + 2 * i));
  }
  return wide;
}

}  // namespace ce
