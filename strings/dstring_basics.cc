// The elementary DString operations, over the string's own storage calls only, so that they
// need nothing beyond the string itself.
#include "strings/dstring_basics.h"

#include <cstring>

void SetEmpty(DString& s) {
  s.Reserve(1, true);
  *s.At(0) = '\0';
}

int32_t FindChar(const DString& s, char c) {
  if (!s.HasStorage()) return c == '\0' ? 0 : -1;
  const char* text = s.Text();
  const char* found = std::strchr(text, c);
  return found == nullptr ? -1 : static_cast<int32_t>(found - text);
}

int32_t CutAtChar(DString& s, char c) {
  int32_t index = FindChar(s, c);
  if (index >= 0 && s.HasStorage()) *s.At(index) = '\0';
  return index;
}

bool NotEquals(const DString& s, const char* text) {
  return !s.Equals(text);
}
