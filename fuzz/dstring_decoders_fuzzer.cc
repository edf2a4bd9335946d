// Runs the URL and percent decoders over arbitrary text in both code pages, and checks that each
// encoder's output decodes back to the text it was given.
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/dstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  for (int32_t codePage : {1252, 65001}) {
    DString url(text.c_str());
    url.SetCodePage(codePage);
    url.UrlDecode();
    DString percent(text.c_str());
    percent.SetCodePage(codePage);
    percent.PercentDecode();
    if (url.Length() > static_cast<int32_t>(text.size()) ||
        percent.Length() > static_cast<int32_t>(text.size())) {
      std::abort();
    }

    DString encoded(text.c_str());
    encoded.SetCodePage(codePage);
    encoded.UrlEncode();
    DString decoded(encoded);
    decoded.UrlDecode();
    if (std::strcmp(decoded.Text(), text.c_str()) != 0) std::abort();
    encoded.PercentDecode();
    if (std::strcmp(encoded.Text(), text.c_str()) != 0) std::abort();

    DString fields(text.c_str());
    fields.EscapeSeparators();
    fields.PercentDecode();
    if (std::strcmp(fields.Text(), text.c_str()) != 0) std::abort();
  }
  return 0;
}
