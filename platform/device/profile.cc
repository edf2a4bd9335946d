// The profile reader: one table row per key, each with the parser that validates its value.
// A bad line is reported and skipped, so the device keeps its default for that key.
#include "platform/device/profile.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/ce/host_facts.h"

namespace sim {
namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Stores into `value` only a whole, in-range number.
template <class Int>
bool ParseInteger(std::string_view text, Int& value) {
  const char* end = text.data() + text.size();
  Int parsed{};
  auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}

// Returns an empty text when `value` is one of the two words, else the complaint.
std::string ParseChoice(std::string_view value, std::string_view yes, std::string_view no,
                        bool& result) {
  if (value == yes || value == no) {
    result = (value == yes);
    return {};
  }
  return "expected " + std::string(yes) + " or " + std::string(no);
}

using Parser = std::string (*)(DeviceState&, std::string_view);

// serial.comN = the host device that COMN: opens.
template <uint32_t kComNumber>
std::string ParseSerialPort(DeviceState& s, std::string_view v) {
  if (v.empty() || v.front() != '/' || v.find('\0') != std::string_view::npos) {
    return "expected an absolute device path";
  }
  s.serialPorts[kComNumber] = std::string(v);
  return {};
}

struct Key {
  std::string_view name;
  Parser parse;
};

constexpr Key kKeys[] = {
    {"backlight.level",
     [](DeviceState& s, std::string_view v) -> std::string {
       uint32_t level = 0;
       if (!ParseInteger(v, level) || level > 9) return "expected a level 0..9";
       s.backlightLevel = level;
       return {};
     }},
    {"display.power",
     [](DeviceState& s, std::string_view v) -> std::string {
       constexpr std::string_view kNames[] = {"on", "standby", "suspend", "off"};
       for (uint32_t i = 0; i < 4; ++i) {
         if (v == kNames[i]) {
           s.displayPower = kDisplayOn + i;
           return {};
         }
       }
       return "expected on, standby, suspend or off";
     }},
    {"display.power_control",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "yes", "no", s.displayPowerControl);
     }},
    {"usb.open",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "ok", "fail", s.usbOpenSucceeds);
     }},
    {"usb.status",
     [](DeviceState& s, std::string_view v) -> std::string {
       if (!ParseInteger(v, s.usbStatus)) return "expected a 32-bit integer";
       return {};
     }},
    {"usb.function_mode",
     [](DeviceState& s, std::string_view v) -> std::string {
       if (!ParseInteger(v, s.usbFunctionMode)) return "expected an unsigned 32-bit integer";
       return {};
     }},
    {"sd.cid",
     [](DeviceState& s, std::string_view v) -> std::string {
       if (v == "none") {
         s.sdCid.reset();
         return {};
       }
       auto bytes = ce::ParseHexBytes(v);
       if (!bytes || bytes->size() != 16) return "expected 32 hexadecimal digits or none";
       SdCid cid{};
       std::copy(bytes->begin(), bytes->end(), cid.begin());
       s.sdCid = cid;
       return {};
     }},
    {"power.suspend",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "allow", "refuse", s.suspendAllowed);
     }},
    {"memory.avail_virtual",
     [](DeviceState& s, std::string_view v) -> std::string {
       if (!ParseInteger(v, s.memoryAvailVirtual.value)) {
         return "expected a byte count 0..4294967295";
       }
       s.memoryAvailVirtual.source = HostBacked<uint32_t>::Source::kGiven;
       return {};
     }},
    {"kernel.uuid",
     [](DeviceState& s, std::string_view v) -> std::string {
       using Source = HostBacked<std::vector<uint8_t>>::Source;
       if (v == "none") {
         s.kernelUuid = {Source::kNone, {}};
         return {};
       }
       auto bytes = ce::ParseHexBytes(v);
       if (!bytes || bytes->empty() || bytes->size() > 256) {
         return "expected 1 to 256 hexadecimal bytes or none";
       }
       s.kernelUuid = {Source::kGiven, std::move(*bytes)};
       return {};
     }},
    {"registry.ident.desc",
     [](DeviceState& s, std::string_view v) -> std::string {
       using Source = HostBacked<std::string>::Source;
       if (v == "none") {
         s.registryIdentDesc = {Source::kNone, {}};
         return {};
       }
       if (!ce::Utf8ToUtf16(v)) return "expected UTF-8 text";
       s.registryIdentDesc = {Source::kGiven, std::string(v)};
       return {};
     }},
    {"serial.com1", ParseSerialPort<1>},
    {"serial.com2", ParseSerialPort<2>},
    {"serial.com3", ParseSerialPort<3>},
    {"serial.com4", ParseSerialPort<4>},
    {"serial.com5", ParseSerialPort<5>},
    {"serial.com6", ParseSerialPort<6>},
    {"serial.com7", ParseSerialPort<7>},
    {"serial.com8", ParseSerialPort<8>},
    {"serial.com9", ParseSerialPort<9>},
};

}  // namespace

std::string ApplySetting(DeviceState& state, std::string_view key, std::string_view value) {
  for (const Key& known : kKeys) {
    if (known.name != key) continue;
    std::string problem = known.parse(state, value);
    if (problem.empty()) return {};
    return "bad value '" + std::string(value) + "' for " + std::string(key) + ": " + problem;
  }
  return "unknown key '" + std::string(key) + "'";
}

ProfileResult ParseProfile(std::string_view text, std::string_view origin) {
  ProfileResult result;
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = (end == std::string_view::npos) ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    auto report = [&](const std::string& what) {
      result.problems.push_back(std::string(origin) + ":" + std::to_string(lineNumber) + ": " +
                                what);
    };
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report("expected key = value");
      continue;
    }
    std::string problem =
        ApplySetting(result.state, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    if (!problem.empty()) report(problem);
  }
  return result;
}

ProfileResult LoadProfileFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ProfileResult result;
    result.problems.push_back(path + ": cannot read the device profile; using the defaults");
    return result;
  }
  std::stringstream content;
  content << file.rdbuf();
  return ParseProfile(content.str(), path);
}

}  // namespace sim
