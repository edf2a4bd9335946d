// The operating system's version text, read from the registry value HKLM\Ident\Desc (UTF-16)
// and handed to the caller as UTF-8, the code page of a new string. The value is read into a
// buffer of exactly its size and taken up to its first NUL, so a value stored without one is
// never read past its end. Here the text comes from a profile or a shared state file rather than
// the system, so the caller's buffer is bounded: at most kOsVersionBufferSize bytes are written.
#include <cstring>
#include <string>
#include <vector>

#include "codepage/dstring_convert.h"
#include "hal/vorelhal.h"
#include "platform/ce/registry.h"
#include "runtime/byte_order.h"
#include "runtime/unicode_units.h"
#include "strings/dstring.h"

namespace {

// The buffer the header asks of applications: 127 bytes of text and the NUL.
constexpr size_t kOsVersionBufferSize = 128;

// The value's UTF-16 units up to the first NUL (or all of them).
std::u16string UnitsOf(const std::vector<ce::BYTE>& data) {
  std::u16string text;
  for (size_t at = 0; at + 1 < data.size(); at += 2) {
    char16_t unit = LoadLe16(&data[at]);
    if (unit == u'\0') break;
    text += unit;
  }
  return text;
}

// How much of the UTF-8 `text` fits before the NUL: all of it, or as many whole characters as fit.
size_t FittingLength(const char* text, size_t length) {
  if (length < kOsVersionBufferSize) return length;
  size_t fitting = kOsVersionBufferSize - 1;
  // A continuation byte at the cut belongs to a character that does not fit whole.
  while (fitting > 0 && IsContinuation(text[fitting])) --fitting;
  return fitting;
}

}  // namespace

extern "C" HAL_BOOL HAL_GetOSVersion(char* out) {
  if (out == nullptr) return 0;
  ce::HKEY key = 0;
  if (ce::RegOpenKeyExW(ce::HKEY_LOCAL_MACHINE, u"Ident", 0, ce::KEY_QUERY_VALUE, &key) != 0) {
    return 0;
  }
  ce::DWORD size = 0;
  bool found = ce::RegQueryValueExW(key, u"Desc", nullptr, nullptr, nullptr, &size) == 0;
  bool read = false;
  if (found) {
    std::vector<ce::BYTE> data(size, 0);
    ce::DWORD dataSize = size;
    read = ce::RegQueryValueExW(key, u"Desc", nullptr, nullptr, data.data(), &dataSize) == 0;
    if (read) {
      data.resize(dataSize < size ? dataSize : size);
      std::u16string units = UnitsOf(data);
      DString text;
      AssignUtf16(text, units.c_str(), static_cast<int32_t>(units.size()));
      size_t length = FittingLength(text.Text(), static_cast<size_t>(text.Length()));
      std::memcpy(out, text.Text(), length);
      out[length] = '\0';
    }
  }
  ce::RegCloseKey(key);
  return read ? 1 : 0;
}
