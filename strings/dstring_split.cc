// Splitting a DString: into a string list at separator bytes (plain, keeping the separators,
// trimmed), into a key and a value at one byte, and finding the end of the first separator run
// outside quotes. Fields are built from a copy of the text, so the string may be one of its own
// outputs, even an element of the list it splits into.
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/vector.h"
#include "strings/dstring.h"

namespace {

void AddField(Vector<DString>& list, std::string_view bytes, int32_t codePage) {
  DString& field = list.AddNew(-1);
  field.SetCodePage(codePage);
  field.AppendText(std::string(bytes).c_str());
}

void SplitText(const std::string& text, std::string_view separators, Vector<DString>& list,
               int32_t maxFields, bool keepEmpty, int32_t codePage, bool keepSeparators) {
  list.Clear(list.OwnsElements());
  std::string_view view(text);
  bool limited = maxFields >= 0;
  size_t start = 0;
  for (size_t i = 0; i < view.size(); ++i) {
    if (separators.find(view[i]) == std::string_view::npos) continue;
    if (i == 0 && !keepEmpty) continue;
    if (limited && list.Count() >= maxFields) continue;
    if (start < i || keepEmpty) {
      AddField(list, view.substr(start, i - start + (keepSeparators ? 1 : 0)), codePage);
    }
    start = i + 1;
  }
  if (start >= view.size()) return;
  if (!limited || list.Count() < maxFields) {
    AddField(list, view.substr(start), codePage);
  } else if (maxFields >= 1) {
    // The rest joins the last field whole; a kept separator is already in it.
    list.At(list.Count() - 1).AppendText(text.c_str() + start - (keepSeparators ? 0 : 1));
  }
}

}  // namespace

bool DString::Split(const char* separators, Vector<DString>& list, int32_t maxFields,
                    bool keepEmpty, int32_t codePage) const {
  SplitText(std::string(Text()), separators == nullptr ? "" : separators, list, maxFields,
            keepEmpty, codePage, false);
  return true;
}

bool DString::SplitKeepSeparators(const char* separators, Vector<DString>& list, int32_t maxFields,
                                  bool keepEmpty, int32_t codePage) const {
  SplitText(std::string(Text()), separators == nullptr ? "" : separators, list, maxFields,
            keepEmpty, codePage, true);
  return true;
}

bool DString::SplitTrimmed(const char* separators, Vector<DString>& list, int32_t maxFields,
                           bool keepEmpty) const {
  bool result = Split(separators, list, maxFields, keepEmpty, 0);
  for (int32_t i = 0; i < list.Count(); ++i) list.At(i).TrimSpaces();
  return result;
}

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
