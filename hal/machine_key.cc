// The key file is read through the bounded reader into a buffer of its own that is wiped
// afterwards, so the key's bytes are never copied anywhere else; the file must be a regular file of
// at most kMaxKeyFileSize bytes, and only its first line counts.
#include "hal/machine_key.h"

#include <cstring>

#include "crypto/secure_wipe.h"
#include "runtime/environment.h"
#include "runtime/file_read.h"

namespace {

constexpr char kDefaultKey[] = "ZUVEK9-identity-code-key-1";
static_assert(sizeof kDefaultKey - 1 == kMachineKeyLength);

bool IsPrintableAscii(char c) {
  return c >= 0x20 && c <= 0x7E;
}

// The first line of `text` (without LF or CR LF) is the key.
bool TakeKey(const char* text, size_t size, MachineKey& key) {
  size_t length = 0;
  while (length < size && text[length] != '\n') ++length;
  if (length > 0 && text[length - 1] == '\r') --length;
  bool valid = length == kMachineKeyLength;
  for (size_t i = 0; valid && i < length; ++i) valid = IsPrintableAscii(text[i]);
  if (valid) std::memcpy(key.bytes, text, kMachineKeyLength);
  return valid;
}

}  // namespace

MachineKey::~MachineKey() {
  SecureWipe(bytes, sizeof bytes);
}

Result<void> LoadMachineKey(MachineKey& key) {
  const char* path = SettingFromEnvironment(kMachineKeyFileVariable);
  if (path == nullptr) {
    std::memcpy(key.bytes, kDefaultKey, kMachineKeyLength);
    return {};
  }
  Result<FileDescriptor> file = OpenForReading(path, FileKind::kRegular);
  if (!file) return file.failure("cannot read the machine key file " + file.error());
  char buffer[kMaxKeyFileSize];
  Result<size_t> got = ReadWholeInto(file->get(), path, buffer, sizeof buffer);
  bool valid = got && TakeKey(buffer, *got, key);
  SecureWipe(buffer, sizeof buffer);
  if (!got) return got.failure("cannot read the machine key file " + got.error());
  if (!valid) {
    return Failure{std::string("the first line of the machine key file ") + path +
                       " is not a key of 26 printable ASCII characters",
                   ErrorCode::kInvalidInput};
  }
  return {};
}
