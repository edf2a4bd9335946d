// Building DStrings: text-only copies, assignment and appending from other strings and counted
// texts, concatenation into new strings, and the raw filling and padding the block ciphers use.
// Every source that may lie inside this string's own block is read before the block can move, and
// copies that may overlap are moves.
#include <algorithm>
#include <cstring>
#include <string>

#include "strings/dstring.h"
#include "strings/dstring_basics.h"

namespace {

bool PointsInto(const DString& s, const void* bytes) {
  auto* p = static_cast<const char*>(bytes);
  return s.HasStorage() && p >= s.Text() && p < s.Text() + s.Capacity();
}

}  // namespace

DString::DString(const DString& other, TextOnly) {
  if (other.IsEmpty()) return;
  int32_t length = other.Length();
  Reserve(length, true);
  std::memcpy(data_, other.data_, static_cast<size_t>(length) + 1);
}

void DString::AssignTextOf(const DString& other) {
  if (this == &other) return;
  if (other.IsEmpty()) {
    Empty();
    return;
  }
  int32_t length = other.Length();
  Reserve(length + 1, false);
  std::memcpy(data_, other.data_, static_cast<size_t>(length) + 1);
}

void DString::AssignN(const char* text, int32_t n) {
  if (n < 0 || text == nullptr) {
    Empty();
    return;
  }
  auto count = static_cast<size_t>(n);
  size_t length = strnlen(text, count);
  // The bytes are taken before Reserve can move a block they lie in.
  std::string copy;
  if (PointsInto(*this, text)) {
    copy.assign(text, length);
    text = copy.data();
  }
  Reserve(n, true);
  std::memmove(data_, text, length);
  std::memset(data_ + length, 0, count - length + 1);
}

DString& DString::AppendChar(unsigned char c) {
  return AppendChar(static_cast<char>(c));
}

void DString::AppendString(const DString& other) {
  if (!other.HasStorage()) return;
  if (Length() == 0) SetCodePage(other.CodePage());
  AppendBytes(other.Text(), other.Length());
}

void DString::AppendTextOf(const DString& other) {
  AppendText(other.Text());
}

DString DString::Concat(const DString& other) const {
  DString result(*this);
  result.AppendString(other);
  return result;
}

DString DString::Concat(char c) const {
  const char text[2] = {c, '\0'};
  return Concat(text);
}

DString DString::Concat(const char* text) const {
  DString result(*this);
  result.AppendText(text);
  return result;
}

void DString::Fill(char c, int32_t n) {
  if (n < 0) return;
  Reserve(n, true);
  std::memset(data_, c, static_cast<size_t>(n));
  data_[n] = '\0';
}

int32_t DString::PadToMultiple(char c, int32_t blockSize) {
  int32_t used = Length() + 1;
  if (blockSize <= 0) return used;
  int32_t pad = blockSize - used % blockSize;
  if (pad == blockSize) pad = 0;
  Reserve(used + pad, true);
  std::memset(data_ + used, c, static_cast<size_t>(pad));
  data_[used + pad] = '\0';
  return used + pad;
}

void DString::WriteBytesAt(int32_t offset, const void* bytes, int32_t n) {
  if (n <= 0) return;
  if (offset < 0) At(offset);  // throws the negative-index report
  int64_t end = static_cast<int64_t>(offset) + n;
  std::string copy;
  if (PointsInto(*this, bytes)) {
    copy.assign(static_cast<const char*>(bytes), static_cast<size_t>(n));
    bytes = copy.data();
  }
  // An end past the 32-bit range asks for more than a block can hold: the allocation report.
  Reserve(end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end), true);
  std::memmove(data_ + offset, bytes, static_cast<size_t>(n));
  // Only when the bytes covered the text's NUL and no later byte ends it does the text end here.
  auto after = static_cast<size_t>(end);
  if (std::memchr(data_ + after, 0, Capacity() - after) == nullptr &&
      std::memchr(data_, 0, static_cast<size_t>(offset)) == nullptr) {
    data_[after] = '\0';
  }
}

void FillBytes(void* buffer, int32_t n, uint8_t value) {
  if (n > 0) std::memset(buffer, value, static_cast<size_t>(n));
}

void ZeroBytes(void* buffer, int32_t n) {
  FillBytes(buffer, n, 0);
}
