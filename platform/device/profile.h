// The device profile: a text of `key = value` lines with `#` comments that sets the simulated
// device's starting state. Every key the profile knows is one row of a table, so a new setting is
// one row with its validation and its written form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace sim {

struct ProfileResult {
  DeviceState state;
  // One line per problem, "ORIGIN:LINE: what is wrong"; the key keeps its default.
  std::vector<std::string> problems;
  // The keys set without a problem, in the order of their lines.
  std::vector<std::string> keys;
};

// The key that names the state file; the profile sets it, never the shared state itself.
inline constexpr std::string_view kStateFileKey = "state";

// The keys serial.com1 .. serial.com9: in a profile the process's own mapping of a COM port to a
// host device, in the state file a mapping shared by every process.
inline constexpr std::string_view kSerialPortKeyPrefix = "serial.com";
inline constexpr uint32_t kLastMappableComNumber = 9;

struct Setting {
  std::string_view key;
  std::string value;
};

// Every key with the value `state` gives it, in table order, written as the profile would give
// it, so that applying them all to the defaults gives the same state again.
std::vector<Setting> Settings(const DeviceState& state);

// The back-end as the profile's `platform` key names it, and the line that tells which one answers
// ("linux (hardware under ROOT)" or "simulated").
std::string_view PlatformName(Platform platform);
std::string PlatformDescription(const DeviceState& state);

// The most text the simulated registry serves as HKLM\Ident\Desc, in bytes of UTF-8: what fits a
// 128-byte buffer with its NUL.
inline constexpr size_t kMaxRegistryTextSize = 127;

// The most a profile (or a state file) may hold; anything larger is not one.
inline constexpr size_t kMaxProfileSize = 1024 * 1024;

// Applies the profile text on top of the defaults. `origin` names the text in problem lines. Lines
// may end in LF or CR LF, and a UTF-8 byte order mark may open the text.
ProfileResult ParseProfile(std::string_view text, std::string_view origin);

// `text` without the UTF-8 byte order mark an editor may have put before it.
std::string_view WithoutByteOrderMark(std::string_view text);

// `text` without the spaces, tabs and line ends around it, as the reader takes keys and values.
std::string_view Trim(std::string_view text);

// Applies one `key = value` setting to a state, or fails with what is wrong. A value is one line
// (a profile line cannot hold more).
Result<void> ApplySetting(DeviceState& state, std::string_view key, std::string_view value);

// Reads the profile at `path`, a regular file of at most kMaxProfileSize bytes; the failure says
// why it cannot be read ("PATH: is a directory", ...). A relative state file path is taken from the
// profile's own folder; a state file that is the profile itself is a problem, and none is used.
Result<ProfileResult> ReadProfileFile(const std::string& path);

// ReadProfileFile for a device that must start anyway: a file that cannot be read is one problem
// and leaves the defaults.
ProfileResult LoadProfileFile(const std::string& path);

}  // namespace sim
