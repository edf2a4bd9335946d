// CharAt and the field readers, which step over whole UTF-8 sequences and match whole keys
// only.
#include "text/text_utils.h"

#include <cstring>

namespace {

// ASCII letters, digits and '_': the bytes a field name is made of.
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

DString CharAt(const DString& s, int32_t index) {
  int32_t length = s.Length();
  if (index < 0 || index > length) return DString();
  const char* text = s.Text();
  int32_t end = index + 1;
  if (s.CodePage() == 65001 && static_cast<unsigned char>(text[index]) >= 0x80) {
    while (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return s.Sub(index, end);
}

DString FieldValueUntil(const DString& text, const char* key, const char* terminator) {
  if (key == nullptr) return DString();
  if (terminator == nullptr) terminator = "";
  const char* haystack = text.Text();
  // A key that starts with a word byte is a whole name only where no word byte runs into it, so
  // that "a=" does not match inside "ba=" but does after "?", "&", "; " or at the start; a key that
  // starts with anything else ("&a=", "<b>") carries its own boundary.
  bool bounded = !IsWordByte(key[0]);
  const char* found = std::strstr(haystack, key);
  while (found != nullptr && !bounded && found != haystack && IsWordByte(found[-1])) {
    found = std::strstr(found + 1, key);
  }
  if (found == nullptr) return DString();
  auto start = static_cast<int32_t>(found - haystack) + static_cast<int32_t>(std::strlen(key));
  const char* stop = std::strstr(haystack + start, terminator);
  int32_t end = stop == nullptr ? text.Length() : static_cast<int32_t>(stop - haystack);
  return text.Sub(start, end);
}

DString FieldValue(const DString& text, const char* key) {
  return FieldValueUntil(text, key, "&");
}
