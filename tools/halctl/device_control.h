// halctl's one door to the simulated device it drives: the profile it starts from, the state and
// its settings, whether the shared state file took what was done, and the COM ports mapped to
// terminals. The commands include only this header, so they say what they do to the device and
// the device's own types and files stay behind it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/file_read.h"
#include "runtime/result.h"

namespace device {

// Reads the profile at `path`: true when it has lines the device cannot take (the device reports
// each once a process, at the next Reset); a failure says why it cannot be read.
Result<bool> ProfileHasProblems(const std::string& path);

// The device back at the start its profile gives (VORELHAL_DEVICE, or the defaults); a state file
// the profile names keeps what it holds.
void Reset();

// A setting as the profile writes it.
struct Setting {
  std::string key;
  std::string value;
};

// The device as one read sees it: the state file it shares (empty when none), the back-end the
// profile chose with the line that tells it, and every setting the state carries.
struct View {
  std::string stateFile;
  std::string platform;
  std::string platformDescription;
  std::vector<Setting> settings;
};
View Look();

// The state file the profile names, or empty when no other process shares the device.
std::string StateFile();

// The back-end as the profile names it, and the line of the hardware in force that tells which
// device answers.
std::string PlatformName();
std::string HardwareDescription();

// KEY=VALUE read as the profile reads a line: both trimmed; nothing without an '='.
std::optional<std::pair<std::string_view, std::string_view>> SplitSetting(std::string_view text);

// The key that names the state file, which only a profile sets.
bool IsStateFileKey(std::string_view key);
// Whether the state file carries `key`, so that a change reaches every process sharing it.
bool IsSharedKey(std::string_view key);
// The keys a change may name: those the state file carries but the state file's own.
std::vector<std::string> ChangeableKeys();
// Succeeds when the profile takes `key` = `value` at all; the failure is the profile reader's
// reason.
Result<void> CheckSetting(std::string_view key, std::string_view value);

// A setting the profile reader refused, with its reason.
struct Refusal {
  std::string_view key;
  std::string_view value;
  std::string problem;
};
// Applies every change to the shared state, or none when any is refused. On success, the
// settings of the keys changed, as the state now writes them.
struct Change {
  std::vector<Refusal> refusals;
  std::vector<Setting> settings;
};
Change ChangeSettings(const std::vector<std::pair<std::string_view, std::string_view>>& changes);

// How the state file served this process since the last reset.
enum class Sharing { kServed, kNotRead, kNotStored };
Sharing SharingSinceReset();

// The highest COM number a served terminal may take for every process sharing the state.
uint32_t LastMappableComNumber();
// COM `number` mapped to the host device `path` for this process only.
void MapPort(uint32_t number, const std::string& path);
// The shared mappings of COM numbers to terminals that this process may open; reading them drops
// the mappings of servers that are gone.
std::map<uint32_t, std::string> ServedPorts();

// COM `number` mapped to the served terminal `path` for every process that shares the device's
// state, while this object holds its claim; the mapping goes with it. The port can change hands
// only once the claim is gone, so what is removed is this server's own mapping.
class ServedPort {
 public:
  ServedPort(uint32_t number, std::string path);
  ~ServedPort();
  ServedPort(const ServedPort&) = delete;
  ServedPort& operator=(const ServedPort&) = delete;

  // Why the port cannot be served, or nothing.
  std::string Claim();

 private:
  uint32_t number_;
  std::string path_;
  // The lock that proves the mapping live to other processes.
  std::optional<FileDescriptor> claim_;
};

}  // namespace device
