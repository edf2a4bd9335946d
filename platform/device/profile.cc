// The profile reader and writer: one table of fields, each a key, the state member it sets and
// the codec of its kind of value, serves reading a profile and writing the state file back. A bad
// line is reported and skipped, so the device keeps its default for that key.
#include "platform/device/profile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/host_calls.h"
#include "platform/host/host_facts.h"
#include "runtime/decimal_integer.h"
#include "runtime/file_read.h"
#include "runtime/hex.h"
#include "runtime/quoting.h"

namespace sim {
namespace {

// How one kind of value is read from its text (Parse gives the value, or says what a value must
// be) and, for a key the state file carries, written back as Parse reads it (Print).

// A number of the one integer grammar that fits Int and is at most `highest`; the failure says
// "not an integer", or `range` for a number outside it.
template <class Int>
struct IntegerCodec {
  using Value = Int;
  std::string range;
  Int highest = std::numeric_limits<Int>::max();

  Result<Int> Parse(std::string_view text) const {
    std::optional<long long> number = ParseInt(text);
    if (!number) return Failure{"not an integer"};
    if (!std::in_range<Int>(*number) || std::cmp_greater(*number, highest)) return Failure{range};
    return static_cast<Int>(*number);
  }
  std::string Print(Int value) const { return std::to_string(value); }
};

// One of a few words, each naming a value; a value no word names prints as its number.
template <class T>
struct NamesCodec {
  using Value = T;
  std::vector<std::pair<std::string_view, T>> names;

  Result<T> Parse(std::string_view text) const {
    for (const auto& [name, value] : names) {
      if (text == name) return value;
    }
    std::string expected = "expected ";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += i + 1 == names.size() ? " or " : ", ";
      expected += names[i].first;
    }
    return Failure{expected};
  }
  std::string Print(T value) const {
    for (const auto& [name, named] : names) {
      if (named == value) return std::string(name);
    }
    return std::to_string(static_cast<long long>(value));
  }
};

NamesCodec<bool> Choice(std::string_view yes, std::string_view no) {
  return {{{yes, true}, {no, false}}};
}

// Hexadecimal bytes ("0a1B..."), `fewest` to `most` of them.
struct HexBytesCodec {
  using Value = std::vector<uint8_t>;
  size_t fewest;
  size_t most;
  std::string failure;

  Result<Value> Parse(std::string_view text) const {
    std::optional<Value> bytes = ce::ParseHexBytes(text);
    if (!bytes || bytes->size() < fewest || bytes->size() > most) return Failure{failure};
    return std::move(*bytes);
  }
  std::string Print(const Value& bytes) const { return HexText(bytes.data(), bytes.size()); }
};

// The inserted card's CID as 32 hexadecimal digits, or "none" for no card.
struct SdCidCodec {
  using Value = std::optional<SdCid>;
  HexBytesCodec digits{16, 16, "expected 32 hexadecimal digits or none"};

  Result<Value> Parse(std::string_view text) const {
    if (text == "none") return Value{};
    Result<std::vector<uint8_t>> bytes = digits.Parse(text);
    if (!bytes) return bytes.failure();
    SdCid cid{};
    std::copy(bytes->begin(), bytes->end(), cid.begin());
    return Value{cid};
  }
  std::string Print(const Value& cid) const {
    return cid ? HexText(cid->data(), cid->size()) : std::string("none");
  }
};

// Well-formed UTF-8 of at most `most` bytes.
struct Utf8TextCodec {
  using Value = std::string;
  size_t most;

  Result<Value> Parse(std::string_view text) const {
    if (text.size() > most || !ce::Utf8ToUtf16(text)) {
      return Failure{"expected UTF-8 text of at most " + std::to_string(most) + " bytes"};
    }
    return std::string(text);
  }
  std::string Print(const Value& text) const { return text; }
};

// A reading the host gives unless the text is a value of `given` (or "none" where that is
// allowed): "host", "none" or the value.
template <class Given>
struct HostBackedCodec {
  using Value = HostBacked<typename Given::Value>;
  using Source = typename Value::Source;
  Given given;
  bool allowsNone;

  Result<Value> Parse(std::string_view text) const {
    if (text == "host") return Value{};
    if (allowsNone && text == "none") return Value{Source::kNone, {}};
    auto value = given.Parse(text);
    if (!value) return value.failure();
    return Value{Source::kGiven, std::move(*value)};
  }
  std::string Print(const Value& reading) const {
    if (reading.source == Source::kHost) return "host";
    if (reading.source == Source::kNone) return "none";
    return given.Print(reading.value);
  }
};

// A path: with `absolute`, one from the root without NUL bytes; otherwise any but the empty one.
struct PathCodec {
  using Value = std::string;
  std::string failure;
  bool absolute = true;

  Result<Value> Parse(std::string_view text) const {
    if (text.empty() ||
        (absolute && (text.front() != '/' || text.find('\0') != std::string_view::npos))) {
      return Failure{failure};
    }
    return std::string(text);
  }
};

// A device's name in a sysfs or configfs folder: one path component.
struct DeviceNameCodec {
  using Value = std::string;

  Result<Value> Parse(std::string_view text) const {
    if (text.empty() || text == "." || text == ".." ||
        text.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      return Failure{"expected a device name (no '/')"};
    }
    return std::string(text);
  }
};

// The state member a field is kept in: a path of members from the state inward.
template <auto... kPath>
struct At {
  auto& operator()(auto& state) const { return (state.*....*kPath); }
};

// One key of the profile: how its value is read into the state and, for a key the state file
// carries, written back from it (none for a key that belongs to this process).
struct Field {
  std::string key;
  std::function<Result<void>(DeviceState&, std::string_view)> parse;
  std::function<std::string(const DeviceState&)> print;
};

// A key of this process's own, read into the member `place` reaches.
template <class Codec, class Place>
Field OwnField(std::string key, Codec codec, Place place) {
  auto parse = [codec, place](DeviceState& state, std::string_view text) -> Result<void> {
    auto value = codec.Parse(text);
    if (!value) return value.failure();
    place(state) = std::move(*value);
    return {};
  };
  return {std::move(key), parse, nullptr};
}

// A key the state file carries too.
template <class Codec, class Place>
Field SharedField(std::string key, Codec codec, Place place) {
  Field field = OwnField(std::move(key), codec, place);
  field.print = [codec, place](const DeviceState& state) { return codec.Print(place(state)); };
  return field;
}

// Every key the profile knows, in the order the state file writes them. Built once and never
// destroyed, as the device may be read during other libraries' exit-time teardown.
const std::vector<Field>& Fields() {
  static const auto* fields = [] {
    auto* built = new std::vector<Field>{
        SharedField(
            "backlight.level",
            IntegerCodec<uint32_t>{"expected a level 0.." + std::to_string(kHighestBacklightLevel),
                                   kHighestBacklightLevel},
            At<&DeviceState::backlightLevel>{}),
        SharedField("display.power",
                    NamesCodec<uint32_t>{{{"on", hw::kDisplayOn},
                                          {"standby", hw::kDisplayStandby},
                                          {"suspend", hw::kDisplaySuspend},
                                          {"off", hw::kDisplayOff}}},
                    At<&DeviceState::displayPower>{}),
        SharedField("display.power_control", Choice("yes", "no"),
                    At<&DeviceState::displayPowerControl>{}),
        SharedField("usb.open", Choice("ok", "fail"), At<&DeviceState::usbOpenSucceeds>{}),
        SharedField("usb.status", IntegerCodec<int32_t>{"expected a 32-bit integer"},
                    At<&DeviceState::usbStatus>{}),
        SharedField("usb.function_mode",
                    IntegerCodec<uint32_t>{"expected an unsigned 32-bit integer"},
                    At<&DeviceState::usbFunctionMode>{}),
        SharedField("sd.cid", SdCidCodec{}, At<&DeviceState::sdCid>{}),
        SharedField("power.suspend", Choice("allow", "refuse"), At<&DeviceState::suspendAllowed>{}),
        SharedField("power.suspend_count", IntegerCodec<uint32_t>{"expected a count 0..4294967295"},
                    At<&DeviceState::suspendCount>{}),
        SharedField("memory.avail_virtual",
                    HostBackedCodec<IntegerCodec<uint32_t>>{
                        {"expected a byte count 0..4294967295 or host"}, false},
                    At<&DeviceState::memoryAvailVirtual>{}),
        SharedField("kernel.uuid",
                    HostBackedCodec<HexBytesCodec>{
                        {1, 256, "expected 1 to 256 hexadecimal bytes, none or host"}, true},
                    At<&DeviceState::kernelUuid>{}),
        SharedField("registry.ident.desc",
                    HostBackedCodec<Utf8TextCodec>{{kMaxRegistryTextSize}, true},
                    At<&DeviceState::registryIdentDesc>{}),
    };
    // serial.comN = the host device that COMN: opens. The mapping is the host's, so it stays
    // with each process; the state file carries only the mappings a process shares
    // (DeviceState's sharedSerialPorts).
    for (uint32_t com = 1; com <= kLastMappableComNumber; ++com) {
      built->push_back(
          OwnField(std::string(kSerialPortKeyPrefix) + std::to_string(com),
                   PathCodec{"expected an absolute device path"},
                   [com](DeviceState& state) -> std::string& { return state.serialPorts[com]; }));
    }
    // The back-end and its hardware are this host's, like the serial ports.
    using Linux = linuxhw::Settings;
    built->push_back(
        OwnField("platform",
                 NamesCodec<Platform>{{{PlatformName(Platform::kSimulated), Platform::kSimulated},
                                       {PlatformName(Platform::kLinux), Platform::kLinux}}},
                 At<&DeviceState::platform>{}));
    built->push_back(OwnField("linux.root", PathCodec{"expected an absolute folder path"},
                              At<&DeviceState::linuxHardware, &Linux::root>{}));
    built->push_back(OwnField("linux.backlight", DeviceNameCodec{},
                              At<&DeviceState::linuxHardware, &Linux::backlight>{}));
    built->push_back(
        OwnField("linux.mmc", DeviceNameCodec{}, At<&DeviceState::linuxHardware, &Linux::mmc>{}));
    built->push_back(OwnField("linux.suspend", Choice("allow", "refuse"),
                              At<&DeviceState::linuxHardware, &Linux::suspendAllowed>{}));
    built->push_back(OwnField(std::string(kStateFileKey), PathCodec{"expected a file path", false},
                              At<&DeviceState::stateFile>{}));
    return built;
  }();
  return *fields;
}

}  // namespace

// The platform key's parser compares against these words, so changing one changes what profiles
// must say.
std::string_view PlatformName(Platform platform) {
  return platform == Platform::kLinux ? "linux" : "simulated";
}

std::string PlatformDescription(const DeviceState& state) {
  std::string text(PlatformName(state.platform));
  if (state.platform == Platform::kLinux)
    text += " (hardware under " + state.linuxHardware.root + ")";
  return text;
}

// The result is a view into `text` and lives no longer than the text behind it. With '\r' in the
// set, lines ending in CRLF lose it too. For " a b \r", first is 1 and last is 3, which gives "a
// b".
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::vector<Setting> Settings(const DeviceState& state) {
  std::vector<Setting> settings;
  for (const Field& field : Fields()) {
    if (field.print) settings.push_back({field.key, field.print(state)});
  }
  return settings;
}

namespace {

// linux.usb_mode.N = the gadget that serves USB function mode N (1..255).
constexpr std::string_view kUsbModeKeyPrefix = "linux.usb_mode.";

Result<void> ParseUsbModeGadget(DeviceState& s, std::string_view key, std::string_view v) {
  std::optional<long long> mode = ParseInt(key.substr(kUsbModeKeyPrefix.size()));
  if (!mode || *mode < 1 || *mode > 255) return Failure{"expected a mode 1..255 in the key"};
  Result<std::string> gadget = DeviceNameCodec{}.Parse(v);
  if (!gadget) return gadget.failure();
  s.linuxHardware.usbModeGadgets[static_cast<uint32_t>(*mode)] = std::move(*gadget);
  return {};
}

// Runs `parse` on one line's value, or says why the value is bad.
template <class Parse>
Result<void> ApplyValue(std::string_view key, std::string_view value, Parse parse) {
  // A line break would split the setting when it is written back as a line.
  Result<void> applied = value.find_first_of("\r\n") != std::string_view::npos
                             ? Failure{"expected one line"}
                             : parse();
  if (applied) return {};
  return applied.failure("bad value '" + Quoted(value) + "' for " + std::string(key) + ": " +
                         applied.error());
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

Result<void> ApplySetting(DeviceState& state, std::string_view key, std::string_view value) {
  for (const Field& field : Fields()) {
    if (field.key == key) return ApplyValue(key, value, [&] { return field.parse(state, value); });
  }
  if (key.starts_with(kUsbModeKeyPrefix)) {
    return ApplyValue(key, value, [&] { return ParseUsbModeGadget(state, key, value); });
  }
  return Failure{"unknown key '" + std::string(key) + "'"};
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Without this the mark's three bytes would stick to the first line, and its key would be
  // reported as unknown.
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
    Result<void> applied = ApplySetting(result.state, key, Trim(line.substr(equals + 1)));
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
  if (!text) return text.failure();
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

// Unlike ReadProfileFile this has no failure result: an unreadable profile gives the default
// state, which names no state file, and one entry in the problems for the caller to report.
ProfileResult LoadProfileFile(const std::string& path) {
  Result<ProfileResult> read = ReadProfileFile(path);
  if (read) return std::move(*read);
  ProfileResult defaults;
  defaults.problems.push_back("cannot read the device profile " + read.error() +
                              "; using the defaults");
  return defaults;
}

}  // namespace sim
