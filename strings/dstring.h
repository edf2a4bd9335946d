// DString: the support library's byte string. The object is one pointer to the text of a heap
// block whose 8-byte header holds the capacity (u32), the code page of the bytes (u16) and the
// decimals used when a floating-point number is appended (i16). The length is the position of the
// NUL. This layout is a contract: a caller's string crosses the library boundary as it is.
#pragma once

#include <cstdint>

// The code page of new strings, 65001 (UTF-8), shared with the code page layer.
extern int32_t g_defaultCodePage;

class DString {
 public:
  DString() = default;
  // A null or empty text gives a string without storage.
  DString(const char* text);  // NOLINT(google-explicit-constructor): strings convert freely
  // Copies the text and the code page tag, not the decimals.
  DString(const DString& other);
  DString(DString&& other) noexcept;
  DString& operator=(const DString& other);  // Assign
  DString& operator=(DString&& other) noexcept;
  ~DString();

  // ---- Storage ----
  // Releases the block; the string reads as empty with no storage.
  void Free();
  // Makes room for `n` bytes of text counting the NUL (with `slack`, two more and growth room).
  // Keeps the text, the tag and the decimals. A negative `n` does nothing.
  void Reserve(int32_t n, bool slack);
  // Reserve(n + 2, false) and the text, for writing up to n bytes.
  char* GetBuffer(int32_t n);
  // The byte at `index`, growing the block to hold it; a negative index throws
  // "Error DString n<0". Writing past the NUL through it does not move the NUL.
  char* At(int32_t index);
  int32_t Length() const;
  // The text, or a shared empty text when there is no storage.
  const char* Text() const;
  bool IsEmpty() const;
  // Stores a NUL at the start; the block stays.
  void Empty();
  // The block's capacity in bytes, 0 without storage.
  uint32_t Capacity() const;
  bool HasStorage() const { return data_ != nullptr; }

  // ---- Tags ----
  // The tag, or g_defaultCodePage when the tag is 0 or there is no storage.
  int32_t CodePage() const;
  // Gives the string a block if it has none; a negative cp or 2 stores the default.
  void SetCodePage(int32_t cp);
  // 1 without storage.
  int32_t Decimals() const;
  void SetDecimals(int32_t n);

  // ---- Code page conversion (strings/dstring_convert.cc) ----
  // Re-encodes the text from CodePage() into `to` through UTF-16 and the global registry, then
  // tags it `to`. A negative `to` or 2 means the default code page; nothing happens when that is
  // the current one. 0 and 1 convert into 1252 and tag the result 1252. A text the converters
  // cannot carry over is left as it was.
  void ConvertTo(int32_t to);
  // Declares the bytes to be in `from` (the tag, after the same reading of negative and 2) and
  // converts them into `to`. The string gets a block if it had none.
  void ConvertCodePage(int32_t from, int32_t to);
  // True, and the tag 65001, at the first lead byte followed by its continuation bytes within
  // the text (C0..DF one, E0..EF two, F0..FF three; the values are not checked further). False,
  // with the tag unchanged, when there is none.
  bool DetectUtf8();

  // ---- Assigning and appending ----
  // A null or empty text empties the string; the tag is unchanged.
  void AssignText(const char* text);
  // Copies the other's text and takes its code page.
  void Assign(const DString& other);
  // Arguments may point into this string's own text.
  void AppendText(const char* text);
  // An empty string takes the other's code page first.
  void Append(const DString& other);
  // A NUL byte appends nothing.
  void AppendChar(char c);
  void AppendInt(int32_t value);
  // Replaces the text by the formatted output, however long; returns the formatted length
  // (negative on a format error, which leaves the string unchanged).
  int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // ---- Substrings (new strings in this string's code page) ----
  // Bytes start..end-1; empty when start < 0, start > length or end < start; end is cut to the
  // length.
  DString Sub(int32_t start, int32_t end) const;
  // `count` bytes from `start`, both cut to the text.
  DString Mid(int32_t start, int32_t count) const;

  // ---- Hexadecimal ----
  // Replaces the first n bytes (any values, NULs included) by 2n upper-case hexadecimal digits.
  void ToHex(int32_t n);
  // Replaces an even-length text by the bytes its digit pairs give (digits are not validated) and
  // stores their number in `count`; an odd length returns false and changes nothing.
  bool FromHex(int32_t& count);
  // The text read as a hexadecimal number (a leading "0x" skipped when longer than two
  // characters); any non-digit character counts as its code minus 55, kept to 8 bits.
  int32_t HexValue() const;

 private:
  // Copies `length` bytes to the end of the text; `bytes` may point into this string.
  void AppendBytes(const char* bytes, int32_t length);
  void StoreCapacity(uint32_t capacity);

  char* data_ = nullptr;
};

// Total capacity of all live blocks, for diagnostics.
int32_t DStringBytesInUse();
