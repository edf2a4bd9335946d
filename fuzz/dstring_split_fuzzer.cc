// Splits arbitrary text with arbitrary switches and checks what must always hold: kept separators
// join back into the text, no field is longer than the text, a limit is respected, and the text
// itself is unchanged.
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/dstring.h"
#include "text/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Byte 0: limit and empty-field switch; byte 1: how many of the next bytes are separators.
  int32_t maxFields = (data[0] & 0x0F) == 0x0F ? -1 : data[0] & 0x0F;
  bool keepEmpty = (data[0] & 0x10) != 0;
  size_t setLength = std::min<size_t>(data[1] % 4, size - 2);
  std::string set(reinterpret_cast<const char*>(data + 2), setLength);
  set = set.substr(0, set.find('\0'));
  std::string text(reinterpret_cast<const char*>(data + 2 + setLength), size - 2 - setLength);
  text = text.substr(0, text.find('\0'));

  DString s(text.c_str());
  DStringList list(0, 4, true);
  s.Split(set.c_str(), list, maxFields, keepEmpty, 1252);
  if (maxFields >= 0 && list.Count() > maxFields) std::abort();
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (list.At(i).Length() > s.Length() || list.At(i).CodePage() != 1252) std::abort();
  }
  s.SplitTrimmed(set.c_str(), list, maxFields, keepEmpty);
  s.SplitKeepSeparators(set.c_str(), list, -1, true, 0);
  std::string joined;
  for (int32_t i = 0; i < list.Count(); ++i) joined += list.At(i).Text();
  if (joined != text || text != s.Text()) std::abort();
  s.SplitKeepSeparators(set.c_str(), list, maxFields, keepEmpty, 0);
  return 0;
}
