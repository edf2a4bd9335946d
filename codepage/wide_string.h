// TWideString: an owned, NUL-terminated UTF-16 buffer of fixed capacity, built from a byte string
// in a code page. It carries the library's byte strings to calls that take wide strings, and it
// reorders right-to-left text (Hebrew, Arabic) for output that draws strictly left to right.
#pragma once

#include <cstdint>
#include <memory>

class TWideString {
 public:
  // Converts `length` bytes of `source` in `codePage` through the global registry; a negative
  // length means up to the NUL, a code page of 0 the default code page, a null source the empty
  // text. The capacity is length + 20 units; a text that cannot be converted is the empty text.
  TWideString(const char* source, int32_t length, uint32_t codePage);
  // An empty text with room for `capacity` units, the NUL included (at least 1).
  explicit TWideString(int32_t capacity);
  TWideString(const TWideString& other);
  TWideString& operator=(const TWideString& other);
  // A moved-from object has no buffer and capacity 0.
  TWideString(TWideString&& other) noexcept;
  TWideString& operator=(TWideString&& other) noexcept;
  ~TWideString() = default;

  // Units before the NUL; 0 for a moved-from object.
  int32_t Length() const;
  // The text; null for a moved-from object.
  const char16_t* Text() const { return data_.get(); }
  // The buffer, for a caller that fills it: at most Capacity() units, the NUL included.
  char16_t* Data() { return data_.get(); }
  // Units allocated, the NUL included.
  uint32_t Capacity() const { return capacity_; }

  // Copies the text and its NUL to `destination`, which must have room for Length() + 1 units;
  // returns `destination`.
  char16_t* CopyTo(char16_t* destination) const;
  // Copies at most capacity - 1 units and a NUL into a buffer of `capacity` units (nothing when
  // it is 0); returns `destination`.
  char16_t* CopyTo(char16_t* destination, int32_t capacity) const;

  // Converts the NUL-terminated `bytes` in the default code page and keeps as much of the result
  // as fits before the NUL (longer text is cut).
  void SetFromBytes(const char* bytes);

  // The index of the first `unit` at or after `start` (a negative start counts as 0), or -1.
  int32_t Find(char16_t unit, int32_t start) const;
  // Reverses the units `from` to `to`, both included. A negative `from` counts as 0; a negative
  // `to`, or one past the last unit, means the last unit.
  void Reverse(int32_t from, int32_t to);

  // Reorders the text for display: it reads right to left as a whole, while each maximal run of
  // left-to-right units (Latin letters, digits, and the spaces and punctuation next to them)
  // keeps its own order. Right-to-left units are U+0590..U+06FF, U+FB10..U+FDFF and
  // U+FE70..U+FEFE; every other unit counts as left to right, neutrals included.
  void ToVisualOrder();
  // The same over the units `from` to `to`, both included, clamped as for Reverse.
  void ToVisualOrder(int32_t from, int32_t to);

 private:
  std::unique_ptr<char16_t[]> data_;
  uint32_t capacity_ = 0;
};

// True for the units that ToVisualOrder treats as right to left.
bool IsRightToLeftUnit(char16_t unit);
