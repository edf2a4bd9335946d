// The profile reader: one table row per key, each with the parser that validates its value.
// A bad line is reported and skipped, so the device keeps its default for that key.
#include "platform/device/profile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "platform/host/host_calls.h"
#include "platform/host/host_facts.h"
#include "runtime/decimal_integer.h"
#include "runtime/file_read.h"
#include "runtime/hex.h"

namespace sim {
namespace {

// Stores into `value` a number of the one integer grammar that fits Int and is at most
// `highest`; the failure says "not an integer", or `range` for a number outside it.
template <class Int>
Result<bool> ParseInteger(std::string_view text, Int& value, std::string_view range,
                          Int highest = std::numeric_limits<Int>::max()) {
  std::optional<long long> number = ParseInt(text);
  if (!number) return Failure{"not an integer"};
  if (!std::in_range<Int>(*number) || std::cmp_greater(*number, highest)) {
    return Failure{std::string(range)};
  }
  value = static_cast<Int>(*number);
  return true;
}

// Takes `value` when it is one of the two words.
Result<bool> ParseChoice(std::string_view value, std::string_view yes, std::string_view no,
                         bool& result) {
  if (value == yes || value == no) {
    result = (value == yes);
    return true;
  }
  return Failure{"expected " + std::string(yes) + " or " + std::string(no)};
}

std::string Choice(bool value, std::string_view yes, std::string_view no) {
  return std::string(value ? yes : no);
}

// A reading the host gives unless the profile says otherwise: "host", "none" or a value.
template <class T>
std::string HostBackedText(const HostBacked<T>& reading, std::string given) {
  using Source = typename HostBacked<T>::Source;
  if (reading.source == Source::kHost) return "host";
  if (reading.source == Source::kNone) return "none";
  return given;
}

constexpr std::string_view kDisplayPowerNames[] = {"on", "standby", "suspend", "off"};

// Applies a valid value to the state; the failure says what a value must be.
using Parser = Result<bool> (*)(DeviceState&, std::string_view);
using Writer = std::string (*)(const DeviceState&);

// serial.comN = the host device that COMN: opens. The mapping is the host's, so it stays with each
// process; the state file carries only the mappings a process shares (DeviceState's
// sharedSerialPorts).
template <uint32_t kComNumber>
Result<bool> ParseSerialPort(DeviceState& s, std::string_view v) {
  if (v.empty() || v.front() != '/' || v.find('\0') != std::string_view::npos) {
    return Failure{"expected an absolute device path"};
  }
  s.serialPorts[kComNumber] = std::string(v);
  return true;
}

// A device's name in a sysfs or configfs folder: one path component.
Result<bool> ParseDeviceName(std::string_view v, std::string& name) {
  if (v.empty() || v == "." || v == ".." ||
      v.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return Failure{"expected a device name (no '/')"};
  }
  name = std::string(v);
  return true;
}

struct Key {
  std::string_view name;
  Parser parse;
  // The value as a profile would give it; none for a key that is not part of the state.
  Writer write;
};

constexpr Key kKeys[] = {
    {"backlight.level",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       return ParseInteger<uint32_t>(
           v, s.backlightLevel, "expected a level 0.." + std::to_string(kHighestBacklightLevel),
           kHighestBacklightLevel);
     },
     [](const DeviceState& s) { return std::to_string(s.backlightLevel); }},
    {"display.power",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       for (uint32_t i = 0; i < 4; ++i) {
         if (v == kDisplayPowerNames[i]) {
           s.displayPower = hw::kDisplayOn + i;
           return true;
         }
       }
       return Failure{"expected on, standby, suspend or off"};
     },
     [](const DeviceState& s) {
       uint32_t index = s.displayPower - hw::kDisplayOn;
       return index < 4 ? std::string(kDisplayPowerNames[index]) : std::to_string(s.displayPower);
     }},
    {"display.power_control",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "yes", "no", s.displayPowerControl);
     },
     [](const DeviceState& s) { return Choice(s.displayPowerControl, "yes", "no"); }},
    {"usb.open",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "ok", "fail", s.usbOpenSucceeds);
     },
     [](const DeviceState& s) { return Choice(s.usbOpenSucceeds, "ok", "fail"); }},
    {"usb.status",
     [](DeviceState& s, std::string_view v) {
       return ParseInteger(v, s.usbStatus, "expected a 32-bit integer");
     },
     [](const DeviceState& s) { return std::to_string(s.usbStatus); }},
    {"usb.function_mode",
     [](DeviceState& s, std::string_view v) {
       return ParseInteger(v, s.usbFunctionMode, "expected an unsigned 32-bit integer");
     },
     [](const DeviceState& s) { return std::to_string(s.usbFunctionMode); }},
    {"sd.cid",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       if (v == "none") {
         s.sdCid.reset();
         return true;
       }
       auto bytes = ce::ParseHexBytes(v);
       if (!bytes || bytes->size() != 16) return Failure{"expected 32 hexadecimal digits or none"};
       SdCid cid{};
       std::copy(bytes->begin(), bytes->end(), cid.begin());
       s.sdCid = cid;
       return true;
     },
     [](const DeviceState& s) {
       return s.sdCid ? HexText(s.sdCid->data(), s.sdCid->size()) : std::string("none");
     }},
    {"power.suspend",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "allow", "refuse", s.suspendAllowed);
     },
     [](const DeviceState& s) { return Choice(s.suspendAllowed, "allow", "refuse"); }},
    {"power.suspend_count",
     [](DeviceState& s, std::string_view v) {
       return ParseInteger(v, s.suspendCount, "expected a count 0..4294967295");
     },
     [](const DeviceState& s) { return std::to_string(s.suspendCount); }},
    {"memory.avail_virtual",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       if (v == "host") {
         s.memoryAvailVirtual = {};
         return true;
       }
       Result<bool> given = ParseInteger(v, s.memoryAvailVirtual.value,
                                         "expected a byte count 0..4294967295 or host");
       if (given) s.memoryAvailVirtual.source = HostBacked<uint32_t>::Source::kGiven;
       return given;
     },
     [](const DeviceState& s) {
       return HostBackedText(s.memoryAvailVirtual, std::to_string(s.memoryAvailVirtual.value));
     }},
    {"kernel.uuid",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       using Source = HostBacked<std::vector<uint8_t>>::Source;
       if (v == "host" || v == "none") {
         s.kernelUuid = {v == "host" ? Source::kHost : Source::kNone, {}};
         return true;
       }
       auto bytes = ce::ParseHexBytes(v);
       if (!bytes || bytes->empty() || bytes->size() > 256) {
         return Failure{"expected 1 to 256 hexadecimal bytes, none or host"};
       }
       s.kernelUuid = {Source::kGiven, std::move(*bytes)};
       return true;
     },
     [](const DeviceState& s) {
       return HostBackedText(s.kernelUuid,
                             HexText(s.kernelUuid.value.data(), s.kernelUuid.value.size()));
     }},
    {"registry.ident.desc",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       using Source = HostBacked<std::string>::Source;
       if (v == "host" || v == "none") {
         s.registryIdentDesc = {v == "host" ? Source::kHost : Source::kNone, {}};
         return true;
       }
       if (v.size() > kMaxRegistryTextSize || !ce::Utf8ToUtf16(v)) {
         return Failure{"expected UTF-8 text of at most " + std::to_string(kMaxRegistryTextSize) +
                        " bytes"};
       }
       s.registryIdentDesc = {Source::kGiven, std::string(v)};
       return true;
     },
     [](const DeviceState& s) {
       return HostBackedText(s.registryIdentDesc, s.registryIdentDesc.value);
     }},
    {"serial.com1", ParseSerialPort<1>, nullptr},
    {"serial.com2", ParseSerialPort<2>, nullptr},
    {"serial.com3", ParseSerialPort<3>, nullptr},
    {"serial.com4", ParseSerialPort<4>, nullptr},
    {"serial.com5", ParseSerialPort<5>, nullptr},
    {"serial.com6", ParseSerialPort<6>, nullptr},
    {"serial.com7", ParseSerialPort<7>, nullptr},
    {"serial.com8", ParseSerialPort<8>, nullptr},
    {"serial.com9", ParseSerialPort<9>, nullptr},
    // The back-end and its hardware are this host's, like the serial ports.
    {"platform",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       bool simulated = true;
       Result<bool> chosen = ParseChoice(v, PlatformName(Platform::kSimulated),
                                         PlatformName(Platform::kLinux), simulated);
       if (chosen) s.platform = simulated ? Platform::kSimulated : Platform::kLinux;
       return chosen;
     },
     nullptr},
    {"linux.root",
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       if (v.empty() || v.front() != '/' || v.find('\0') != std::string_view::npos) {
         return Failure{"expected an absolute folder path"};
       }
       s.linuxHardware.root = std::string(v);
       return true;
     },
     nullptr},
    {"linux.backlight",
     [](DeviceState& s, std::string_view v) {
       return ParseDeviceName(v, s.linuxHardware.backlight);
     },
     nullptr},
    {"linux.mmc",
     [](DeviceState& s, std::string_view v) { return ParseDeviceName(v, s.linuxHardware.mmc); },
     nullptr},
    {"linux.suspend",
     [](DeviceState& s, std::string_view v) {
       return ParseChoice(v, "allow", "refuse", s.linuxHardware.suspendAllowed);
     },
     nullptr},
    {kStateFileKey,
     [](DeviceState& s, std::string_view v) -> Result<bool> {
       if (v.empty()) return Failure{"expected a file path"};
       s.stateFile = std::string(v);
       return true;
     },
     nullptr},
};

}  // namespace

std::string_view PlatformName(Platform platform) {
  return platform == Platform::kLinux ? "linux" : "simulated";
}

std::string PlatformDescription(const DeviceState& state) {
  std::string text(PlatformName(state.platform));
  if (state.platform == Platform::kLinux)
    text += " (hardware under " + state.linuxHardware.root + ")";
  return text;
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::vector<Setting> Settings(const DeviceState& state) {
  std::vector<Setting> settings;
  for (const Key& known : kKeys) {
    if (known.write != nullptr) settings.push_back({known.name, known.write(state)});
  }
  return settings;
}

namespace {

// linux.usb_mode.N = the gadget that serves USB function mode N (1..255).
constexpr std::string_view kUsbModeKeyPrefix = "linux.usb_mode.";

Result<bool> ParseUsbModeGadget(DeviceState& s, std::string_view key, std::string_view v) {
  std::optional<long long> mode = ParseInt(key.substr(kUsbModeKeyPrefix.size()));
  if (!mode || *mode < 1 || *mode > 255) return Failure{"expected a mode 1..255 in the key"};
  std::string gadget;
  Result<bool> named = ParseDeviceName(v, gadget);
  if (named) s.linuxHardware.usbModeGadgets[static_cast<uint32_t>(*mode)] = std::move(gadget);
  return named;
}

// A value as a problem line quotes it: a long one only by its start (whole UTF-8 characters), so
// a bad value of any size gives a message of one short line.
std::string Quoted(std::string_view value) {
  constexpr size_t kQuotedBytes = 40;
  if (value.size() <= kQuotedBytes) return std::string(value);
  size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "...";
}

// Runs `parse` on one line's value, or says why the value is bad.
template <class Parse>
Result<bool> ApplyValue(std::string_view key, std::string_view value, Parse parse) {
  // A line break would split the setting when it is written back as a line.
  Result<bool> applied = value.find_first_of("\r\n") != std::string_view::npos
                             ? Failure{"expected one line"}
                             : parse();
  if (applied) return true;
  return Failure{"bad value '" + Quoted(value) + "' for " + std::string(key) + ": " +
                 applied.error()};
}

// Whether the two paths name one file (the same inode, through a link or another spelling).
bool SameFile(const std::string& first, const std::string& second) {
  struct stat one {};
  struct stat other {};
  return ce::Host().fstatat(AT_FDCWD, first.c_str(), &one, 0) == 0 &&
         ce::Host().fstatat(AT_FDCWD, second.c_str(), &other, 0) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

Result<bool> ApplySetting(DeviceState& state, std::string_view key, std::string_view value) {
  for (const Key& known : kKeys) {
    if (known.name == key) {
      return ApplyValue(key, value, [&] { return known.parse(state, value); });
    }
  }
  if (key.starts_with(kUsbModeKeyPrefix)) {
    return ApplyValue(key, value, [&] { return ParseUsbModeGadget(state, key, value); });
  }
  return Failure{"unknown key '" + std::string(key) + "'"};
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

ProfileResult ParseProfile(std::string_view text, std::string_view origin) {
  ProfileResult result;
  text = WithoutByteOrderMark(text);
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
    std::string_view key = Trim(line.substr(0, equals));
    Result<bool> applied = ApplySetting(result.state, key, Trim(line.substr(equals + 1)));
    if (applied) {
      result.keys.emplace_back(key);
    } else {
      report(applied.error());
    }
  }
  return result;
}

Result<ProfileResult> ReadProfileFile(const std::string& path) {
  Result<std::string> text = ce::Host().readWholeFile(path, kMaxProfileSize, FileKind::kRegular);
  if (!text) return Failure{text.error()};
  ProfileResult result = ParseProfile(*text, path);
  std::filesystem::path state = result.state.stateFile;
  if (!state.empty() && state.is_relative()) {
    result.state.stateFile = (std::filesystem::path(path).parent_path() / state).string();
  }
  // Sharing the state through the profile would overwrite the profile with the state's text.
  if (!result.state.stateFile.empty() && SameFile(result.state.stateFile, path)) {
    result.problems.push_back(path + ": the state file " + result.state.stateFile +
                              " is the profile itself; the state is this process's own");
    result.state.stateFile.clear();
  }
  return result;
}

ProfileResult LoadProfileFile(const std::string& path) {
  Result<ProfileResult> read = ReadProfileFile(path);
  if (read) return std::move(*read);
  ProfileResult defaults;
  defaults.problems.push_back("cannot read the device profile " + read.error() +
                              "; using the defaults");
  return defaults;
}

}  // namespace sim
