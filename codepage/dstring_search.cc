// DString's search that can ignore accents: the string's letters are simplified by the rules of
// its code page (and its record in the global registry) before the match, so it lives with the
// case rules; the exact and case-folding paths share its whole-word handling.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/case_rules.h"
#include "codepage/case_tables.h"
#include "codepage/code_page_table.h"
#include "codepage/utf8_walk.h"
#include "strings/byte_search.h"
#include "strings/dstring.h"

namespace {

// `text` is NUL-terminated, so the byte after a match at its end is the NUL, not a word byte.
bool IsWholeWordAt(const char* text, size_t p, size_t matchLength) {
  return (p == 0 || !DString::IsWordChar(text[p - 1])) &&
         !DString::IsWordChar(text[p + matchLength]);
}

// A text with its letters simplified (punctuation-to-space rules of its code page), and for each
// byte of it the position in the original text of the character it starts, or -1 inside a
// character; one more entry maps the end. Code page bytes map one to one; in UTF-8 a character
// is simplified whole, so a letter of two bytes becomes one.
struct SimplifiedText {
  std::string bytes;
  std::vector<int32_t> origin;
};

SimplifiedText Simplified(std::string_view text, int32_t codePage) {
  SimplifiedText out;
  out.bytes.reserve(text.size());
  out.origin.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<uint8_t>(text[i]);
    size_t length = 1;
    out.origin.push_back(static_cast<int32_t>(i));
    if (codePage != 65001 || byte < 0x80) {
      out.bytes += static_cast<char>(SimplifyChar(g_codePages, byte, codePage, false));
    } else {
      auto available = static_cast<int32_t>(std::min<size_t>(text.size() - i, 4));
      Utf8Char c = DecodeUtf8Char(text.data() + i, available);
      length = static_cast<size_t>(c.length);
      uint32_t plain = MapCodePoint(kUtf8Plain, c.codePoint);
      if (plain != c.codePoint) {
        out.bytes += static_cast<char>(plain);
      } else {
        out.bytes.append(text.substr(i, length));
        out.origin.insert(out.origin.end(), length - 1, -1);
      }
    }
    i += length;
  }
  out.origin.push_back(static_cast<int32_t>(text.size()));
  return out;
}

}  // namespace

int32_t DString::FindEx(const char* needle, int32_t start, bool wholeWord, bool ignoreCase,
                        bool ignoreAccents) const {
  if (data_ == nullptr || start < 0) return -1;
  std::string_view wanted(needle == nullptr ? "" : needle);
  if (!ignoreCase && !ignoreAccents) {
    // The exact search measures the text as it goes instead of reading it twice.
    if (strnlen(data_, static_cast<size_t>(start)) < static_cast<size_t>(start)) return -1;
    for (size_t from = static_cast<size_t>(start);;) {
      size_t p = FindInText(data_, from, wanted);
      if (p == std::string_view::npos) return -1;
      if (!wholeWord || IsWholeWordAt(data_, p, wanted.size())) return static_cast<int32_t>(p);
      from = p + 1;
    }
  }
  int32_t length = Length();
  if (start > length) return -1;
  std::string_view text(data_, static_cast<size_t>(length));
  auto search = ignoreCase ? FindUpperCased : FindInBytes;
  if (!ignoreAccents) {
    for (size_t from = static_cast<size_t>(start);;) {
      size_t p = search(text, from, wanted);
      if (p == std::string_view::npos) return -1;
      if (!wholeWord || IsWholeWordAt(data_, p, wanted.size())) return static_cast<int32_t>(p);
      from = p + 1;
    }
  }
  // The search runs over the simplified text; a match counts only from the start of a character
  // to the end of one, and is reported, and checked for whole words, in the original text.
  SimplifiedText plain = Simplified(text, CodePage());
  size_t first = 0;
  while (plain.origin[first] < start) ++first;  // -1 entries too; the last entry is the length
  for (size_t from = first;;) {
    size_t p = search(plain.bytes, from, wanted);
    if (p == std::string_view::npos) return -1;
    from = p + 1;
    int32_t begin = plain.origin[p];
    int32_t end = plain.origin[p + wanted.size()];
    if (begin < 0 || end < 0) continue;
    if (wholeWord &&
        !IsWholeWordAt(data_, static_cast<size_t>(begin), static_cast<size_t>(end - begin))) {
      continue;
    }
    return begin;
  }
}
