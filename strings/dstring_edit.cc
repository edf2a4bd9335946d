// DString editing in place: byte access, insertion and deletion, ranges, trimming, removal and
// replacement, enclosing characters. Every edit moves bytes inside the string's own block, so the
// code page tag stays, an argument that points into the text is copied before the block can move,
// and positions are checked against the text before anything is read or written.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "strings/byte_search.h"
#include "strings/dstring.h"

namespace {

std::string_view TextOrEmpty(const char* text) {
  return text == nullptr ? "" : text;
}

// Removes the bytes of `set` from the start and/or the end of a NUL-terminated text.
void TrimInPlace(char* text, std::string_view set, bool leading, bool trailing) {
  std::string_view view(text);
  size_t first = leading ? view.find_first_not_of(set) : 0;
  if (first == std::string_view::npos) {
    *text = '\0';
    return;
  }
  size_t last = trailing ? view.find_last_not_of(set) : view.size() - 1;
  size_t kept = last + 1 - first;
  std::memmove(text, text + first, kept);
  text[kept] = '\0';
}

// Keeps, in order, the bytes of a NUL-terminated text for which drop(byte, kept so far, text) is
// false.
template <typename Drop>
void CompactInPlace(char* text, Drop drop) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (!drop(in, out, text)) *out++ = *in;
  }
  *out = '\0';
}

}  // namespace

int8_t DString::ByteAt(int32_t i) const {
  if (data_ == nullptr || i < 0 || i >= Length()) return 0;
  return static_cast<int8_t>(data_[i]);
}

int8_t DString::LastByte() const {
  int32_t length = Length();
  return length == 0 ? 0 : static_cast<int8_t>(data_[length - 1]);
}

char* DString::LastBytePtr() {
  int32_t length = Length();
  if (length == 0) {
    Reserve(2, true);
    return data_;
  }
  return data_ + length - 1;
}

void DString::Insert(const char* text, int32_t pos) {
  if (pos < 0) At(pos);  // raises the negative-index error
  int32_t length = Length();
  std::string inserted(TextOrEmpty(text));
  if (pos > length || inserted.empty()) return;
  auto count = static_cast<int32_t>(inserted.size());
  Reserve(length + count, true);
  std::memmove(data_ + pos + count, data_ + pos, static_cast<size_t>(length - pos) + 1);
  std::memcpy(data_ + pos, inserted.data(), inserted.size());
}

void DString::Delete(int32_t pos, int32_t count) {
  if (pos < 0) At(pos);  // raises the negative-index error
  int32_t length = Length();
  if (count < 0 || pos >= length) return;
  if (static_cast<int64_t>(pos) + count >= length) {
    data_[pos] = '\0';
    return;
  }
  std::memmove(data_ + pos, data_ + pos + count, static_cast<size_t>(length - pos - count) + 1);
}

void DString::DeleteLeft(int32_t n) {
  int32_t length = Length();
  if (data_ == nullptr || n <= 0) return;
  if (n >= length) {
    *data_ = '\0';
    return;
  }
  std::memmove(data_, data_ + n, static_cast<size_t>(length - n) + 1);
}

DString DString::Slice(int32_t first, int32_t last) const {
  int32_t length = Length();
  if (last == -1 || last >= length) last = length - 1;
  if (first < 0 || first >= length || last < first) return DString();
  return Mid(first, last - first + 1);
}

void DString::Reverse(int32_t start, int32_t end) {
  int32_t length = Length();
  if (start < 0) return;
  if (end < 0 || end >= length) end = length - 1;
  if (start < end) std::reverse(data_ + start, data_ + end + 1);
}

void DString::TrimSpaces() {
  GetBuffer(0);
  TrimInPlace(data_, " ", true, true);
}

void DString::Trim() {
  if (!IsEmpty()) TrimInPlace(data_, " \t", true, true);
}

void DString::TrimLeft() {
  if (!IsEmpty()) TrimInPlace(data_, " \t", true, false);
}

void DString::TrimLineBreaks() {
  if (!IsEmpty()) TrimInPlace(data_, "\r\n", true, true);
}

void DString::CollapseSpaces() {
  if (IsEmpty()) return;
  CompactInPlace(data_, [](const char* in, const char* out, const char* text) {
    return *in == ' ' && out > text && out[-1] == ' ';
  });
}

bool DString::RemoveChar(char c) {
  int32_t p = c == '\0' ? -1 : FindCharFrom(0, c);
  if (p < 0) return false;
  std::memmove(data_ + p, data_ + p + 1, static_cast<size_t>(Length() - p));
  return true;
}

bool DString::RemoveAllChar(char c) {
  const char set[2] = {c, '\0'};
  return RemoveChars(set);
}

bool DString::RemoveChars(const char* set) {
  if (IsEmpty() || set == nullptr || *set == '\0') return true;
  std::array<bool, 256> removed{};
  for (const char* s = set; *s != '\0'; ++s) removed[static_cast<unsigned char>(*s)] = true;
  CompactInPlace(data_, [&removed](const char* in, const char*, const char*) {
    return removed[static_cast<unsigned char>(*in)];
  });
  return true;
}

const char* DString::RemoveAmpersand() {
  RemoveChar('&');
  return Text();
}

void DString::DropLastChar() {
  int32_t pos = Length() - 1;
  if (pos < 0) return;
  if (CodePage() == 65001) {
    // A lead byte at position 0 is stepped back to as well, so a text that is one multi-byte
    // character becomes empty rather than a lone lead byte.
    while (pos > 0 && (static_cast<unsigned char>(data_[pos]) & 0xC0) == 0x80) --pos;
  }
  data_[pos] = '\0';
}

int32_t DString::ReplaceChar(char from, char to) {
  if (from == to || from == '\0' || data_ == nullptr) return 0;
  // Measured first: a NUL `to` shortens the text as the bytes are replaced.
  int32_t length = Length();
  int32_t count = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (data_[i] == from) {
      data_[i] = to;
      ++count;
    }
  }
  return count;
}

int32_t DString::Replace(const char* find, const char* replacement, bool wholeWord) {
  std::string wanted(TextOrEmpty(find));
  std::string inserted(TextOrEmpty(replacement));
  if (wanted.empty() || wanted == inserted || IsEmpty()) return 0;
  std::string_view text(data_);
  // The edited text is `out` followed by text[consumed..]; the search runs over that tail.
  std::string out;
  size_t consumed = 0;
  int32_t count = 0;
  for (size_t from = 0;;) {
    size_t p = FindInBytes(text, from, wanted);
    if (p == std::string_view::npos) break;
    if (wholeWord) {
      // Right after a replacement the byte before the match is the replacement's last byte.
      bool hasBefore = p > consumed || !out.empty();
      char before = p > consumed ? text[p - 1] : (out.empty() ? '\0' : out.back());
      size_t end = p + wanted.size();
      if ((hasBefore && IsWordChar(before)) || (end < text.size() && IsWordChar(text[end]))) {
        from = p + 1;
        continue;
      }
    }
    out.append(text.substr(consumed, p - consumed));
    out.append(inserted);
    consumed = p + wanted.size();
    from = consumed;
    ++count;
  }
  if (count == 0) return 0;
  out.append(text.substr(consumed));
  AssignText(out.c_str());
  return count;
}

bool DString::IsBracketed() const {
  int32_t length = Length();
  return length >= 3 && data_[0] == '[' && data_[length - 1] == ']';
}

bool DString::StripParentheses() {
  if (IsEmpty()) return false;
  int32_t p = FindLastChar(')');
  if (p < 1) return false;
  data_[p] = '\0';
  if (data_[0] != '(') return false;
  DeleteLeft(1);
  return true;
}

bool DString::StripBrackets() {
  if (IsEmpty()) return false;
  int32_t p = FindCharFrom(0, ']');
  if (p < 1) return false;
  data_[p] = '\0';
  if (data_[0] != '[') return false;
  DeleteLeft(1);
  return true;
}

bool DString::Unquote(char q) {
  if (q == '\0') q = '"';
  TrimSpaces();
  int32_t k = Length() - 1;
  if (k < 1 || data_[k] != q) return false;
  data_[k] = '\0';
  if (data_[0] != q) return false;
  DeleteLeft(1);
  return true;
}

bool DString::StripAngleBrackets() {
  TrimSpaces();
  int32_t k = Length() - 1;
  if (k < 0 || data_[k] != '>') return false;
  data_[k] = '\0';
  if (data_[0] != '<') return false;
  DeleteLeft(1);
  return true;
}

void DString::CapitalizeFirst() {
  if (IsEmpty()) return;
  char* first = data_[0] == '&' ? data_ + 1 : data_;
  *first = static_cast<char>(AsciiUpper(static_cast<unsigned char>(*first)));
}
