// The operating system's version text, read from the registry value HKLM\Ident\Desc (UTF-16)
// and handed to the caller as UTF-8, the code page of a new string. The value is read into a
// buffer of exactly its size and taken up to its first NUL, so a value stored without one is
// never read past its end.
#include <cstring>
#include <string>
#include <vector>

#include "hal/vorelhal.h"
#include "platform/ce/registry.h"
#include "runtime/byte_order.h"
#include "strings/dstring.h"

namespace {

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

}  // namespace

extern "C" HAL_BOOL HAL_GetOSVersion(char* out) {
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
      std::memcpy(out, text.Text(), static_cast<size_t>(text.Length()) + 1);
    }
  }
  ce::RegCloseKey(key);
  return read ? 1 : 0;
}
