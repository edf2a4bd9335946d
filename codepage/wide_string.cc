// TWideString's conversion, copying, search and right-to-left reordering. Conversion goes through
// MultiByteToWide, which may write its NUL one unit past the capacity it is given, so it is given
// the buffer's capacity less one.
#include "codepage/wide_string.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "codepage/code_page_table.h"
#include "codepage/text_conversion.h"
#include "runtime/fatal_report.h"
#include "strings/dstring.h"

namespace {

constexpr int32_t kExtraUnits = 20;

// A zeroed buffer of `capacity` units; exhaustion is the allocation report.
std::unique_ptr<char16_t[]> ZeroedBuffer(uint32_t capacity) {
  // The trailing parentheses zero every unit, so a new buffer already holds the empty text. The
  // nothrow form returns null on exhaustion, which lets CheckAllocation handle the failure instead
  // of an exception.
  std::unique_ptr<char16_t[]> data(new (std::nothrow) char16_t[capacity]());
  CheckAllocation(data.get(), static_cast<int32_t>(sizeof(char16_t)),
                  static_cast<int32_t>(capacity));
  return data;
}

}  // namespace

bool IsRightToLeftUnit(char16_t unit) {
  return (unit >= 0x0590 && unit <= 0x06FF) || (unit >= 0xFB10 && unit <= 0xFDFF) ||
         (unit >= 0xFE70 && unit <= 0xFEFE);
}

TWideString::TWideString(const char* source, int32_t length, uint32_t codePage) {
  // Keeps length + kExtraUnits within int32_t: the largest length, 2147483627, plus 20 is exactly
  // INT32_MAX.
  constexpr int32_t kMaxLength = INT32_MAX - kExtraUnits;
  // Must come before the strnlen below, which a null source with a negative length would otherwise
  // reach.
  if (source == nullptr) length = 0;
  if (length < 0) length = static_cast<int32_t>(strnlen(source, kMaxLength));
  length = std::min(length, kMaxLength);
  if (codePage == 0) codePage = static_cast<uint32_t>(g_defaultCodePage);
  capacity_ = static_cast<uint32_t>(length + kExtraUnits);
  data_ = ZeroedBuffer(capacity_);
  // For 5 source bytes the capacity is 25 and the room 24, so a NUL written one past the room
  // lands on index 24, the last unit.
  int32_t room = static_cast<int32_t>(capacity_) - 1;
  if (MultiByteToWide(g_codePages, codePage, source, length, data_.get(), room) == 0) {
    data_[0] = u'\0';
  }
  // Ends the buffer even if the conversion filled the whole room; Length() has no other bound.
  data_[static_cast<size_t>(room)] = u'\0';
}

TWideString::TWideString(int32_t capacity)
    : data_(ZeroedBuffer(static_cast<uint32_t>(std::max(capacity, 1)))),
      capacity_(static_cast<uint32_t>(std::max(capacity, 1))) {}

// Copies the full capacity, so units after the NUL are kept too. A moved-from source gives another
// object with no buffer and capacity 0.
TWideString::TWideString(const TWideString& other) : capacity_(other.capacity_) {
  if (other.data_ == nullptr) return;
  data_ = ZeroedBuffer(capacity_);
  std::copy_n(other.data_.get(), capacity_, data_.get());
}

TWideString::TWideString(TWideString&& other) noexcept
    : data_(std::move(other.data_)), capacity_(std::exchange(other.capacity_, 0)) {}

TWideString& TWideString::operator=(TWideString&& other) noexcept {
  data_ = std::move(other.data_);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

TWideString& TWideString::operator=(const TWideString& other) {
  // The copy is complete before the old buffer is released. The target also takes over the
  // source's capacity, and pointers from its earlier Data() or Text() become invalid.
  if (this != &other) *this = TWideString(other);
  return *this;
}

// Scans without checking the capacity, so whoever fills the buffer through Data() must leave a NUL
// inside it.
int32_t TWideString::Length() const {
  if (data_ == nullptr) return 0;
  int32_t length = 0;
  while (data_[static_cast<size_t>(length)] != u'\0') ++length;
  return length;
}

char16_t* TWideString::CopyTo(char16_t* destination) const {
  int32_t length = Length();
  if (data_ != nullptr) std::copy_n(data_.get(), length, destination);
  destination[length] = u'\0';
  return destination;
}

char16_t* TWideString::CopyTo(char16_t* destination, int32_t capacity) const {
  if (capacity <= 0) return destination;
  int32_t length = std::min(Length(), capacity - 1);
  if (data_ != nullptr) std::copy_n(data_.get(), length, destination);
  destination[length] = u'\0';
  return destination;
}

void TWideString::SetFromBytes(const char* bytes) {
  if (data_ == nullptr) return;
  TWideString converted(bytes, -1, 0);
  converted.CopyTo(data_.get(), static_cast<int32_t>(capacity_));
}

int32_t TWideString::Find(char16_t unit, int32_t start) const {
  int32_t length = Length();
  for (int32_t i = std::max(start, 0); i < length; ++i) {
    if (data_[static_cast<size_t>(i)] == unit) return i;
  }
  return -1;
}

void TWideString::Reverse(int32_t from, int32_t to) {
  // Empty text gives -1 here, so the range test below returns before the buffer is touched.
  int32_t last = Length() - 1;
  if (to < 0 || to > last) to = last;
  from = std::max(from, 0);
  if (from >= to) return;
  std::reverse(data_.get() + from, data_.get() + to + 1);
}

void TWideString::ToVisualOrder() {
  ToVisualOrder(0, -1);
}

void TWideString::ToVisualOrder(int32_t from, int32_t to) {
  // Clamped here as well as in Reverse, because the loop below indexes the buffer with these
  // bounds directly.
  int32_t last = Length() - 1;
  if (to < 0 || to > last) to = last;
  from = std::max(from, 0);
  if (from >= to) return;
  Reverse(from, to);
  // Each run of left-to-right units, reversed with the rest, is turned back.
  int32_t runStart = from;
  for (int32_t i = from; i <= to; ++i) {
    if (!IsRightToLeftUnit(data_[static_cast<size_t>(i)])) continue;
    // The test also guards the start of the text: at i = 0 the end would be -1, which Reverse
    // takes as the last unit. With R for right-to-left units, R1 R2 a b c R3 is first reversed to
    // R3 c b a R2 R1; at i = 4 units 1 to 3 are turned back, giving R3 a b c R2 R1.
    if (i - 1 > runStart) Reverse(runStart, i - 1);
    runStart = i + 1;
  }
  // A run that reaches the end of the range has no right-to-left unit after it to trigger the
  // loop's reversal.
  if (to > runStart) Reverse(runStart, to);
}
