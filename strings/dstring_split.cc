// Splitting a DString: into a key and a value at one byte, and finding the end of the first
// separator run outside quotes. The fields are built from a copy of the text, so the string may be
// one of its own outputs.
#include <cstring>
#include <string>
#include <string_view>

#include "strings/dstring.h"

bool DString::SplitAtChar(DString& key, DString& value, char c) const {
  int32_t p = c == '\0' ? -1 : FindCharFrom(0, c);
  if (p < 1) return false;
  std::string text(Text());
  value.AssignText(text.c_str() + p + 1);
  key.AssignText(text.substr(0, static_cast<size_t>(p)).c_str());
  return true;
}

int32_t DString::FindUnquoted(const char* set) const {
  if (data_ == nullptr || set == nullptr || *set == '\0') return -1;
  std::string_view text(data_);
  std::string_view separators(set);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && separators.find(text[i]) != std::string_view::npos) {
      size_t end = text.find_first_not_of(separators, i);
      return end == std::string_view::npos ? -1 : static_cast<int32_t>(end);
    }
  }
  return -1;
}
