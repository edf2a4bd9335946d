// Reads arbitrary text as hexadecimal the way the library does and checks what must always hold:
// an odd length changes nothing, digit pairs come back through ToHex as the upper-case text, and
// HexValue reads any text without fault.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/dstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  DString s(text.c_str());
  s.HexValue();

  int32_t count = -1;
  if (!s.FromHex(count)) {
    if (text.size() % 2 == 0 || std::strcmp(s.Text(), text.c_str()) != 0 || count != -1)
      std::abort();
    return 0;
  }
  if (count != static_cast<int32_t>(text.size() / 2)) std::abort();
  bool digitsOnly = true;
  for (char c : text) digitsOnly = digitsOnly && std::isxdigit(static_cast<unsigned char>(c));
  if (!digitsOnly) return 0;
  s.ToHex(count);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (std::string(s.Text(), static_cast<size_t>(2 * count)) != upper) std::abort();
  return 0;
}
