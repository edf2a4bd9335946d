// DString storage, growth, tags, assignment, appending, substrings and hexadecimal text.
// Every block is allocated zeroed with two spare bytes past its capacity, so even a block of
// capacity 0 holds its NUL, and bytes written through At past the NUL read as defined zeros.
#include "strings/dstring.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/byte_order.h"
#include "runtime/fatal_report.h"
#include "runtime/hex.h"

int32_t g_defaultCodePage = 65001;

namespace {

constexpr int kHeaderSize = DString::kHeaderSize;
constexpr int64_t kSpareBytes = 2;
constexpr int64_t kMaxCapacity = 0x7FFFFFFF - kHeaderSize - kSpareBytes;
char g_emptyText[1] = {'\0'};
// Updated from any thread that owns a string; relaxed, as it only serves diagnostics.
std::atomic<int32_t> g_bytesInUse{0};
char g_negativeIndex[] = "Error DString n<0";

char* Header(char* data) {
  return data - kHeaderSize;
}

// A zeroed block for `capacity` text bytes; the text pointer. Exhaustion is the allocation report.
char* AllocateText(int64_t capacity) {
  if (capacity > kMaxCapacity) CheckAllocation(nullptr, 1, 0x7FFFFFFF);
  auto size = static_cast<size_t>(capacity + kHeaderSize + kSpareBytes);
  auto* block = static_cast<char*>(::operator new(size, std::nothrow));
  CheckAllocation(block, 1, static_cast<int32_t>(size));
  std::memset(block, 0, size);
  g_bytesInUse.fetch_add(static_cast<int32_t>(capacity), std::memory_order_relaxed);
  return block + kHeaderSize;
}

void ReleaseText(char* data, uint32_t capacity) {
  g_bytesInUse.fetch_sub(static_cast<int32_t>(capacity), std::memory_order_relaxed);
  ::operator delete(Header(data));
}

// Whether Reserve(n, true) would leave the block as it is.
bool HasRoomWithSlack(const char* data, int32_t n) {
  return data != nullptr && LoadLe32(data - kHeaderSize) >= static_cast<int64_t>(n) + 2;
}

// The number of decimal digits of v.
int32_t DecimalDigits(uint32_t v) {
  static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
  // log10 from the bit width (1233 / 4096 is just above log10(2)), corrected by one comparison.
  // Setting the lowest bit changes no digit count (no power of ten above 1 is odd) and makes 0
  // count as one digit.
  v |= 1;
  int32_t guess = ((32 - std::countl_zero(v)) * 1233) >> 12;
  return guess + 1 - (v < kPowers[guess] ? 1 : 0);
}

// Writes the digits of `magnitude` (and a leading '-') so that they end just before `end`.
void WriteDecimalBackwards(char* end, uint32_t magnitude, bool negative) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = end;
  while (magnitude >= 100) {
    uint32_t pair = (magnitude % 100) * 2;
    magnitude /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (magnitude >= 10) {
    *--p = kPairs[magnitude * 2 + 1];
    *--p = kPairs[magnitude * 2];
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (negative) *--p = '-';
}

// Reserve's allocation: a new block for a string without one (tagged with the default code page,
// one decimal), or a larger block holding the old one's header and text. Kept out of Reserve so
// that its fast path saves no registers.
[[gnu::noinline]] char* AllocateOrGrow(char* data, int64_t needed, bool slack) {
  if (data == nullptr) {
    int64_t capacity = needed + (slack ? 13 : 0);
    char* text = AllocateText(capacity);
    StoreLe32(Header(text), static_cast<uint32_t>(capacity));
    StoreLe16(Header(text) + 4, static_cast<uint16_t>(g_defaultCodePage));
    StoreLe16(Header(text) + 6, 1);
    return text;
  }
  uint32_t oldCapacity = LoadLe32(Header(data));
  int64_t capacity = slack ? (3 * needed) / 2 + 11 : needed;
  char* grown = AllocateText(capacity);
  // The header's tag and decimals move with the text.
  std::memcpy(Header(grown), Header(data), kHeaderSize + static_cast<size_t>(oldCapacity));
  ReleaseText(data, oldCapacity);
  StoreLe32(Header(grown), static_cast<uint32_t>(capacity));
  return grown;
}

bool PointsInto(const char* bytes, const char* data, uint32_t capacity) {
  return data != nullptr && bytes >= data && bytes < data + capacity;
}

}  // namespace

// The digit loop of HexValue, shared with the number readers.
int32_t HexCharValue(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
  return (byte >= '0' && byte <= '9') ? byte - '0' : static_cast<uint8_t>(byte - 55);
}

int32_t HexToInt(const char* chars, int32_t n) {
  uint32_t value = 0;
  for (int32_t i = 0; i < n; ++i) {
    value = (value << 4) | static_cast<uint32_t>(HexCharValue(chars[i]));
  }
  return static_cast<int32_t>(value);
}

int32_t DStringBytesInUse() {
  return g_bytesInUse.load(std::memory_order_relaxed);
}

DString::DString(const char* text) {
  if (text == nullptr || *text == '\0') return;
  auto length = static_cast<int32_t>(std::strlen(text));
  Reserve(length, true);
  std::memcpy(data_, text, static_cast<size_t>(length) + 1);
}

DString::DString(const DString& other) {
  if (other.IsEmpty()) return;
  int32_t length = other.Length();
  Reserve(length, true);
  std::memcpy(data_, other.data_, static_cast<size_t>(length) + 1);
  SetCodePage(other.CodePage());
}

DString::DString(DString&& other) noexcept : data_(other.data_) {
  other.data_ = nullptr;
}

DString& DString::operator=(const DString& other) {
  Assign(other);
  return *this;
}

DString& DString::operator=(DString&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = other.data_;
    other.data_ = nullptr;
  }
  return *this;
}

DString::~DString() {
  Free();
}

void DString::Free() {
  if (data_ == nullptr) return;
  ReleaseText(data_, Capacity());
  data_ = nullptr;
}

void DString::StoreCapacity(uint32_t capacity) {
  StoreLe32(Header(data_), capacity);
}

void DString::Reserve(int32_t n, bool slack) {
  if (n < 0) return;
  int64_t needed = static_cast<int64_t>(n) + (slack ? 2 : 0);
  // A block with room already is the common case: it returns before any register is saved.
  if (data_ != nullptr && Capacity() >= needed) return;
  data_ = AllocateOrGrow(data_, needed, slack);
}

char* DString::GetBuffer(int32_t n) {
  Reserve(n > INT32_MAX - 2 ? INT32_MAX : n + 2, false);
  return data_;
}

char* DString::At(int32_t index) {
  if (index < 0) throw static_cast<char*>(g_negativeIndex);
  Reserve(index == INT32_MAX ? index : index + 1, true);
  return data_ + index;
}

int32_t DString::Length() const {
  // An empty text is common (strings are emptied and refilled) and needs no scan.
  if (data_ == nullptr || *data_ == '\0') return 0;
  return static_cast<int32_t>(std::strlen(data_));
}

const char* DString::Text() const {
  return data_ == nullptr ? g_emptyText : data_;
}

bool DString::IsEmpty() const {
  return data_ == nullptr || *data_ == '\0';
}

void DString::Empty() {
  if (data_ != nullptr) *data_ = '\0';
}

int32_t DString::CodePage() const {
  uint16_t tag = data_ == nullptr ? 0 : LoadLe16(Header(data_) + 4);
  return tag == 0 ? g_defaultCodePage : tag;
}

void DString::SetCodePage(int32_t cp) {
  if (data_ == nullptr) Reserve(1, true);
  if (cp < 0 || cp == 2) cp = g_defaultCodePage;
  StoreLe16(Header(data_) + 4, static_cast<uint16_t>(cp));
}

int32_t DString::Decimals() const {
  return data_ == nullptr ? 1 : static_cast<int16_t>(LoadLe16(Header(data_) + 6));
}

void DString::SetDecimals(int32_t n) {
  Reserve(1, true);
  StoreLe16(Header(data_) + 6, static_cast<uint16_t>(n));
}

void DString::AssignText(const char* text) {
  if (text == nullptr || *text == '\0') {
    Empty();
    return;
  }
  // Reserve may move the block, so a text inside this string is read before it does.
  std::string copy(text);
  Reserve(static_cast<int32_t>(copy.size()) + 1, false);
  std::memcpy(data_, copy.c_str(), copy.size() + 1);
}

void DString::Assign(const DString& other) {
  if (this == &other) return;
  if (!other.IsEmpty()) {
    int32_t length = other.Length();
    Reserve(length + 1, false);
    std::memcpy(data_, other.data_, static_cast<size_t>(length) + 1);
  } else {
    Empty();
  }
  SetCodePage(other.CodePage());
}

void DString::AppendBytes(const char* bytes, int32_t length) {
  int32_t oldLength = Length();
  int32_t newLength = oldLength + length;
  // With room in the block nothing moves, so bytes from inside it are read where they are.
  if (!HasRoomWithSlack(data_, newLength)) {
    if (PointsInto(bytes, data_, Capacity())) {
      std::string copy(bytes, static_cast<size_t>(length));
      Reserve(newLength, true);
      std::memcpy(data_ + oldLength, copy.data(), copy.size());
      data_[newLength] = '\0';
      return;
    }
    Reserve(newLength, true);
  }
  std::memmove(data_ + oldLength, bytes, static_cast<size_t>(length));
  data_[newLength] = '\0';
}

void DString::AppendText(const char* text) {
  if (text == nullptr) return;
  auto length = static_cast<int32_t>(std::strlen(text));
  // The common case, room in the block: the text's own NUL ends the copy, which leaves a tail
  // call and no separate store. A move, as the text may lie in this block.
  int32_t oldLength = Length();
  if (HasRoomWithSlack(data_, oldLength + length)) {
    std::memmove(data_ + oldLength, text, static_cast<size_t>(length) + 1);
    return;
  }
  AppendBytes(text, length);
}

void DString::Append(const DString& other) {
  if (IsEmpty()) SetCodePage(other.CodePage());
  AppendBytes(other.Text(), other.Length());
}

DString& DString::AppendChar(char c) {
  int32_t length = Length();
  Reserve(length + 2, true);
  if (c == '\0') return *this;
  data_[length] = c;
  data_[length + 1] = '\0';
  return *this;
}

DString& DString::AppendInt(int32_t value) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int32_t count = (value < 0 ? 1 : 0) + DecimalDigits(magnitude);
  int32_t length = Length();
  if (!HasRoomWithSlack(data_, length + count + 1)) Reserve(length + count + 1, true);
  WriteDecimalBackwards(data_ + length + count, magnitude, value < 0);
  data_[length + count] = '\0';
  return *this;
}

int32_t DString::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int result = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (result < 0) {
    va_end(args);
    return result;
  }
  std::string output(static_cast<size_t>(result) + 1, '\0');
  std::vsnprintf(output.data(), output.size(), format, args);
  va_end(args);
  Reserve(result, true);
  std::memcpy(data_, output.data(), output.size());
  return result;
}

DString DString::Sub(int32_t start, int32_t end) const {
  int32_t length = Length();
  if (data_ == nullptr || start < 0 || start > length || end < start) return DString();
  return Mid(start, std::min(end, length) - start);
}

DString DString::Mid(int32_t start, int32_t count) const {
  int32_t length = Length();
  start = std::clamp(start, 0, length);
  count = std::clamp(count, 0, length - start);
  DString result;
  if (count == 0) return result;
  result.Reserve(count, true);
  std::memcpy(result.data_, data_ + start, static_cast<size_t>(count));
  result.data_[count] = '\0';
  result.SetCodePage(CodePage());
  return result;
}

void DString::ToHex(int32_t n) {
  if (n <= 0) {
    if (n == 0) *At(0) = '\0';
    return;
  }
  At(n > (INT32_MAX - 1) / 2 ? INT32_MAX : 2 * n);
  // From the end backwards, so each byte is read before its digits overwrite it.
  for (int32_t i = n - 1; i >= 0; --i) {
    auto byte = static_cast<unsigned char>(data_[i]);
    data_[2 * i] = kUpperHexDigits[byte >> 4];
    data_[2 * i + 1] = kUpperHexDigits[byte & 15];
  }
  data_[2 * n] = '\0';
}

bool DString::FromHex(int32_t& count) {
  int32_t length = Length();
  if (length % 2 != 0) return false;
  count = length / 2;
  for (int32_t i = 0; i < count; ++i) {
    data_[i] = static_cast<char>(HexToInt(data_ + 2 * i, 2));
  }
  if (data_ != nullptr) data_[count] = '\0';
  return true;
}

int32_t DString::HexValue() const {
  const char* text = Text();
  size_t length = std::strlen(text);
  if (length > 2 && text[0] == '0' && text[1] == 'x') {
    text += 2;
    length -= 2;
  }
  return HexToInt(text, static_cast<int32_t>(length));
}
