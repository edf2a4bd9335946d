// The device profile: a text of `key = value` lines with `#` comments that sets the simulated
// device's starting state. Every key the profile knows is one row of a table, so a new setting is
// one row and its validation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device_state.h"

namespace sim {

struct ProfileResult {
  DeviceState state;
  // One line per problem, "ORIGIN:LINE: what is wrong"; the key keeps its default.
  std::vector<std::string> problems;
};

// Applies the profile text on top of the defaults. `origin` names the text in problem lines.
ProfileResult ParseProfile(std::string_view text, std::string_view origin);

// Applies one `key = value` setting to a state; returns an empty text or what is wrong.
std::string ApplySetting(DeviceState& state, std::string_view key, std::string_view value);

// Reads the file at `path`; an unreadable file is one problem and leaves the defaults.
ProfileResult LoadProfileFile(const std::string& path);

}  // namespace sim
