// The library key under which machine identity codes carry their session keys. It is a setting,
// not a constant of the code: the default text serves unless VORELHAL_MACHINE_KEY_FILE names a file
// whose first line is the key (never in a process with more privilege than its caller). The key is
// never printed, logged or journalled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/result.h"

inline constexpr int32_t kMachineKeyLength = 26;
inline constexpr const char* kMachineKeyFileVariable = "VORELHAL_MACHINE_KEY_FILE";
// A key file holds one short line; anything larger is not one.
inline constexpr size_t kMaxKeyFileSize = 4096;

// The key's 26 bytes (printable ASCII); wiped when the object goes.
class MachineKey {
 public:
  MachineKey() = default;
  MachineKey(const MachineKey&) = delete;
  MachineKey& operator=(const MachineKey&) = delete;
  ~MachineKey();

  uint8_t bytes[kMachineKeyLength] = {};
};

// Loads the key in effect now into `key` (which the caller owns, so the key is never copied). The
// failure (which names the file but never shows its content) says why when the file cannot be
// read (not a regular file, over kMaxKeyFileSize bytes, the system's error) or its first line is
// not exactly 26 printable ASCII characters; a line may end in LF or CR LF.
Result<void> LoadMachineKey(MachineKey& key);
