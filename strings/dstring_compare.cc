// DString comparison and search. Comparisons fold case with the ASCII rules only, so results never
// depend on the host's locale, and report -1, 0 or 1. Searches read only the text (or, for the
// byte searches, the block), whatever positions and counts they are given.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "strings/byte_search.h"
#include "strings/dstring.h"

namespace {

// strcmp and strncmp promise only the sign of their result, not its size, so both are reduced
// here: 32 becomes 1 and -32 becomes -1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

bool IsEmptyText(const char* text) {
  return text == nullptr || *text == '\0';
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
  // A negative n takes the length of `text` as the limit, which makes this a prefix test: "abcdef"
  // against "abc" compares three bytes and gives 0.
  size_t count = n < 0 ? std::strlen(text) : static_cast<size_t>(n);
  return Sign(std::strncmp(data_, text, count));
}

int32_t DString::CompareNoCase(const char* text) const {
  if (text == nullptr) return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return *text == '\0' ? 0 : 1;
  // Unsigned bytes make values from 0x80 up sort after ASCII. The walk needs no length: where one
  // text ends first, its NUL differs from the other's byte and the loop returns there.
  const auto* a = reinterpret_cast<const unsigned char*>(data_);
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  for (;; ++a, ++b) {
    unsigned char x = AsciiLower(*a);
    unsigned char y = AsciiLower(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
}

// A start equal to the length is allowed and can match only the terminator.
int32_t DString::FindCharFrom(int32_t start, char c) const {
  int32_t length = Length();
  if (data_ == nullptr || start < 0 || start > length) return -1;
  // The terminator is part of the search, so a NUL finds it.
  const void* hit = std::memchr(data_ + start, c, static_cast<size_t>(length - start) + 1);
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - data_);
}

int32_t DString::Find(const char* needle) const {
  if (data_ == nullptr) return -1;
  size_t p = FindInText(data_, 0, needle == nullptr ? "" : needle);
  return p == std::string_view::npos ? -1 : static_cast<int32_t>(p);
}

int32_t DString::FindLast(const char* needle) const {
  if (data_ == nullptr) return -1;
  std::string_view text(data_);
  // rfind places an empty needle at the end, so a null or empty needle gives the text's length.
  size_t hit = text.rfind(needle == nullptr ? "" : needle);
  return hit == std::string_view::npos ? -1 : static_cast<int32_t>(hit);
}

// Capacity bounds the scan, not the NUL, so a hit can lie behind the end of the text.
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

// Bytes from 0x80 up are not word characters, so in Replace's whole-word test a multi-byte UTF-8
// letter beside a match counts as a boundary.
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
  // strcspn stops at the first member of `set` or at the terminator, so a run that reaches the
  // length means nothing was found. For "ab,c" from 0 with ",;" the run is 2.
  size_t run = std::strcspn(data_ + start, set);
  return start + static_cast<int32_t>(run) < length ? start + static_cast<int32_t>(run) : -1;
}

int32_t DString::CountChar(char c) const {
  if (c == '\0') return 0;
  std::string_view text(Text());
  return static_cast<int32_t>(std::count(text.begin(), text.end(), c));
}

// In "(a(b)c)" the last '(' is at 2 and the first ')' after it at 4. With no '(' the search starts
// at 0, and a ')' alone still succeeds with `open` set to -1. On failure neither output is
// written.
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
