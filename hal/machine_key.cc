// The key file is read with plain system calls, at most a little more than one key line, into a
// buffer that is wiped afterwards; a longer first line is refused without reading further.
#include "hal/machine_key.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crypto/secure_wipe.h"

namespace {

constexpr char kDefaultKey[] = "ZUVEK9-identity-code-key-1";
static_assert(sizeof kDefaultKey - 1 == kMachineKeyLength);

// Room for the key, CR LF, and one byte more to tell a longer line.
constexpr size_t kReadLimit = kMachineKeyLength + 3;

bool IsPrintableAscii(char c) {
  return c >= 0x20 && c <= 0x7E;
}

// Up to kReadLimit bytes of the file's start into `buffer`; -1 with errno on failure.
ssize_t ReadStart(const char* path, char* buffer) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t got = 0;
  while (got < kReadLimit) {
    ssize_t n = read(fd, buffer + got, kReadLimit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return static_cast<ssize_t>(got);
}

}  // namespace

MachineKey::~MachineKey() {
  SecureWipe(bytes, sizeof bytes);
}

bool LoadMachineKey(MachineKey& key, std::string& error) {
  const char* path = std::getenv(kMachineKeyFileVariable);
  if (path == nullptr || *path == '\0') {
    std::memcpy(key.bytes, kDefaultKey, kMachineKeyLength);
    return true;
  }
  char buffer[kReadLimit];
  ssize_t got = ReadStart(path, buffer);
  if (got < 0) {
    error = std::string("cannot read the machine key file ") + path + ": " + std::strerror(errno);
    return false;
  }
  auto size = static_cast<size_t>(got);
  size_t length = 0;
  while (length < size && buffer[length] != '\n') ++length;
  if (length > 0 && buffer[length - 1] == '\r') --length;
  bool valid = length == kMachineKeyLength;
  for (size_t i = 0; valid && i < length; ++i) valid = IsPrintableAscii(buffer[i]);
  if (valid) std::memcpy(key.bytes, buffer, kMachineKeyLength);
  SecureWipe(buffer, sizeof buffer);
  if (!valid) {
    error = std::string("the first line of the machine key file ") + path +
            " is not a key of 26 printable ASCII characters";
  }
  return valid;
}
