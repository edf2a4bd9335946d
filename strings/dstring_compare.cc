// DString comparison and search. Comparisons fold case with the ASCII rules only, so results never
// depend on the host's locale, and report -1, 0 or 1. Searches read only the text (or, for the
// byte searches, the block), whatever positions and counts they are given.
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

int Sign(int value) {
  return (value > 0) - (value < 0);
}

bool IsEmptyText(const char* text) {
  return text == nullptr || *text == '\0';
}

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

int32_t DString::Compare(const char* text) const {
  if (IsEmptyText(text)) return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return -1;
  return Sign(std::strcmp(data_, text));
}

int32_t DString::CompareN(const char* text, int32_t n) const {
  if (text == nullptr) return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return 1;
  size_t count = n < 0 ? std::strlen(text) : static_cast<size_t>(n);
  return Sign(std::strncmp(data_, text, count));
}

int32_t DString::CompareNoCase(const char* text) const {
  if (text == nullptr) return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return *text == '\0' ? 0 : 1;
  const auto* a = reinterpret_cast<const unsigned char*>(data_);
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  for (;; ++a, ++b) {
    unsigned char x = AsciiLower(*a);
    unsigned char y = AsciiLower(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
}

int32_t DString::CompareNoCaseWide(const char16_t* text) const {
  DString converted;
  converted.SetCodePage(CodePage());
  AssignUtf16(converted, text, -1);
  return CompareNoCase(converted.Text());
}

int32_t DString::FindCharFrom(int32_t start, char c) const {
  int32_t length = Length();
  if (data_ == nullptr || start < 0 || start > length) return -1;
  // The terminator is part of the search, so a NUL finds it.
  const void* hit = std::memchr(data_ + start, c, static_cast<size_t>(length - start) + 1);
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - data_);
}

int32_t DString::Find(const char* needle) const {
  return FindEx(needle, 0, false, false, false);
}

int32_t DString::FindLast(const char* needle) const {
  if (data_ == nullptr) return -1;
  std::string_view text(data_);
  size_t hit = text.rfind(needle == nullptr ? "" : needle);
  return hit == std::string_view::npos ? -1 : static_cast<int32_t>(hit);
}

int32_t DString::FindByte(char c, int32_t n) const {
  if (data_ == nullptr || n <= 0) return -1;
  size_t count = std::min(static_cast<size_t>(n), static_cast<size_t>(Capacity()));
  const void* hit = std::memchr(data_, c, count);
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - data_);
}

int32_t DString::FindBytes(const void* sequence, int32_t length, int32_t n) const {
  if (data_ == nullptr || n < 0) return -1;
  size_t count = std::min(static_cast<size_t>(n), static_cast<size_t>(Capacity()));
  std::string_view needle;
  if (sequence != nullptr && length > 0) {
    needle = std::string_view(static_cast<const char*>(sequence), static_cast<size_t>(length));
  }
  size_t hit = FindInBytes(std::string_view(data_, count), 0, needle);
  return hit == std::string_view::npos ? -1 : static_cast<int32_t>(hit);
}

bool DString::IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

int32_t DString::FindLastChar(char c) const {
  if (data_ == nullptr) return c == '\0' ? 0 : -1;
  return FindLastCharFrom(Length() - 1, c);
}

int32_t DString::FindLastCharFrom(int32_t start, char c) const {
  if (data_ == nullptr) return -1;
  if (start < 0) return start;
  int32_t from = std::min(start, Length() - 1);
  for (int32_t i = from; i >= 0; --i) {
    if (data_[i] == c) return i;
  }
  return -1;
}

int32_t DString::FindAnyFrom(int32_t start, const char* set) const {
  int32_t length = Length();
  if (data_ == nullptr || IsEmptyText(set) || start < 0 || start > length) return -1;
  size_t run = std::strcspn(data_ + start, set);
  return start + static_cast<int32_t>(run) < length ? start + static_cast<int32_t>(run) : -1;
}

int32_t DString::CountChar(char c) const {
  if (c == '\0') return 0;
  std::string_view text(Text());
  return static_cast<int32_t>(std::count(text.begin(), text.end(), c));
}

bool DString::FindParens(int32_t& open, int32_t& close) const {
  // The last '(' is where a left-to-right walk over the groups stops; the pair closes at the first
  // ')' after it.
  int32_t lastOpen = FindLastChar('(');
  int32_t firstClose = FindCharFrom(lastOpen < 0 ? 0 : lastOpen + 1, ')');
  if (firstClose < 0) return false;
  open = lastOpen;
  close = firstClose;
  return true;
}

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
