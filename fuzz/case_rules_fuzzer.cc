// Case mapping, simplification and number reading of arbitrary text, checking what must always
// hold: no mapping makes a text longer, the ASCII-only simplification leaves only ASCII and is
// stable, and taking tokens off a text ends.
#include <cstdlib>
#include <string>

#include "codepage/case_rules.h"
#include "codepage/code_page_table.h"
#include "strings/dstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  for (int32_t codePage : {65001, 1252, 1254, 1255}) {
    DString s(text.c_str());
    s.SetCodePage(codePage);
    ToUpperString(g_codePages, s, codePage, true);
    ToLowerString(g_codePages, s, codePage, false, true);
    if (s.Length() > static_cast<int32_t>(text.size())) std::abort();
    DString plain(text.c_str());
    SimplifyString(g_codePages, plain, codePage, false);
    DString ascii(text.c_str());
    SimplifyString(g_codePages, ascii, codePage, true);
    for (const char* p = ascii.Text(); *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) std::abort();
    }
    if (SimplifyString(g_codePages, ascii, codePage, true)) std::abort();
    AppendSpecialLetters(plain, codePage);
  }
  DString numbers(text.c_str());
  numbers.ToInt();
  numbers.ToInt64();
  numbers.ToDouble(true);
  for (int32_t steps = 0; !numbers.IsEmpty(); ++steps) {
    if (steps > static_cast<int32_t>(text.size())) std::abort();
    double value = 0;
    numbers >> value;
  }
  return 0;
}
