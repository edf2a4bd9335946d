// The one quoting of outside text in messages, shared by the library's diagnostics, the device
// profile's problem lines and halctl's own messages.
#include "runtime/quoting.h"

#include <cstdio>

#include "runtime/unicode_units.h"

namespace {

// The length of the longest start of `text` of at most `limit` bytes that does not end inside a
// UTF-8 character (one of at most four bytes).
size_t WholeCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t end = limit;
  while (end > 0 && limit - end < 3 && IsContinuation(text[end])) --end;
  bool splitsCharacter = end < limit && static_cast<unsigned char>(text[end]) >= 0xC0;
  return splitsCharacter ? end : limit;
}

}  // namespace

std::string EscapedControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
    }
  }
  return escaped;
}

std::string Quoted(std::string_view text, size_t limit) {
  size_t kept = WholeCharacters(text, limit);
  std::string quoted = EscapedControls(text.substr(0, kept));
  if (kept < text.size()) quoted += "...";
  return quoted;
}
