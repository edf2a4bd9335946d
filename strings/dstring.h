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
  DString& AppendChar(char c);
  DString& AppendInt(int32_t value);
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


  // ---- Building strings (dstring_build.cc) ----
  // Selects the constructor that copies the text but not the code page tag.
  struct TextOnly {};
  // An empty source gives no storage; otherwise the text in a new block tagged with the default
  // code page.
  DString(const DString& other, TextOnly);
  // Copies the other's text and keeps this string's tag; an empty other empties this string.
  void AssignTextOf(const DString& other);
  // The first `n` bytes of `text`, stopping at its NUL and filling the rest of the n bytes with
  // NULs; the text ends at n. A negative `n` empties the string. `text` may lie in this string.
  void AssignN(const char* text, int32_t n);
  DString& AppendChar(unsigned char c);
  // Nothing at all when the other has no storage (unlike Append); an empty string takes the
  // other's code page first.
  void AppendString(const DString& other);
  // Appends the other's text; neither tag changes.
  void AppendTextOf(const DString& other);
  // New strings: a copy of this one (with its tag) with the other, the byte (NUL adds nothing) or
  // the text appended.
  DString Concat(const DString& other) const;
  DString Concat(char c) const;
  DString Concat(const char* text) const;
  // The text becomes `n` copies of `c`; a negative `n` changes nothing.
  void Fill(char c, int32_t n);
  // Lays `c` into the bytes after the text's NUL so that the text, its NUL and the pad make a
  // multiple of `blockSize`, with one more NUL after the pad; returns that count. The text is
  // unchanged. A `blockSize` of 0 or less only returns length + 1.
  int32_t PadToMultiple(char c, int32_t blockSize);
  // Copies `n` raw bytes (NULs included) to offset..offset+n-1, growing the block; the NUL is not
  // moved, except that a text whose NUL was overwritten ends right after the bytes when nothing
  // else in the block would end it. A negative offset throws as At does. `bytes` may lie in this
  // string.
  void WriteBytesAt(int32_t offset, const void* bytes, int32_t n);

  // ---- Numbers and tokens (dstring_numbers.cc) ----
  // Every 32-bit value is written as signed; the narrower ones are widened.
  DString& AppendInt(uint32_t value);
  DString& AppendInt(int16_t value);
  DString& AppendInt(uint8_t value);
  // Empties the string (when it has storage) and writes the value.
  void AssignInt(int32_t value);
  // Replaces the content by the decimal text of the value.
  void SetInt(int32_t value);
  // The 64-bit decimal text, through AppendString (an empty string takes the default code page).
  void AppendInt64(int64_t value);
  // The value with Decimals() fractional digits (a negative field counts as 1, 0 writes no point).
  // The digits are cut, not rounded, and computed in double arithmetic, so 2.675 with 2 decimals
  // gives 2.67: kept so, as stored texts and callers rely on it. Integer parts beyond 32 bits are
  // written exactly; infinities and NaN are written as "inf", "-inf" and "nan".
  DString& AppendDouble(double x);
  DString& AppendFloat(float x);
  // Replaces the content by x with digits - w fractional digits (w: characters of its integer
  // part, as AppendInt writes it); the string takes the default code page, its decimals stay.
  void SetDoubleDigits(double x, int32_t digits);
  // Ten digits as SetDoubleDigits, then trailing zeros after the point and a bare point removed.
  void SetDouble(double x);
  // "0x" then hexadecimal digits (either case) is read as hexadecimal (32 bits kept); anything
  // else as decimal: white space, an optional sign, digits up to the first other byte, saturating
  // at the 32-bit range. No digits give 0. An upper-case "0X" prefix therefore gives 0.
  int32_t ToInt() const;
  // White space, an optional sign, digits up to the first other byte, saturating at the 64-bit
  // range.
  int64_t ToInt64() const;
  // ParseDouble of the text; 0.0 for an empty string.
  double ToDouble(bool allowComma = false) const;
  // True when every byte is '0'..'9' (or every byte a hexadecimal digit); an empty text is.
  bool IsDigits() const;
  bool IsHex() const;
  // Takes the text before the first space into `token` (with this string's tag) and keeps the
  // text after that space. Without a space, or with a space first, the string becomes empty: a
  // leading space yields an empty token and ends the extraction (kept so: callers rely on it).
  // An empty string leaves `token` unchanged.
  void ExtractToken(DString& token);
  // A token read as a number (0 when empty); the narrow ones are cut from ToInt and ToDouble.
  DString& operator>>(double& value);
  DString& operator>>(float& value);
  DString& operator>>(int32_t& value);
  DString& operator>>(uint32_t& value);
  DString& operator>>(int16_t& value);
  // True when ToInt of the whole text (which stops at the first space) is not 0; the string then
  // keeps the text after the first space, or becomes empty when there is none or it is first.
  DString& operator>>(bool& value);
  // `out` takes the whole string with its tag; this string becomes empty (and has storage).
  void ExtractAll(DString& out);
  // `out` takes the first byte (NUL when empty); the whole string becomes empty.
  void ExtractChar(char& out);

 private:
  // Copies `length` bytes to the end of the text; `bytes` may point into this string.
  void AppendBytes(const char* bytes, int32_t length);
  void StoreCapacity(uint32_t capacity);

  char* data_ = nullptr;
};

// Total capacity of all live blocks, for diagnostics.
int32_t DStringBytesInUse();

// ---- Building strings (dstring_build.cc) ----
// Set `n` bytes of a plain buffer to `value` (or 0); n <= 0 does nothing.
void FillBytes(void* buffer, int32_t n, uint8_t value);
void ZeroBytes(void* buffer, int32_t n);

// ---- Numbers (dstring_numbers.cc) ----
// White space (as the integer part skips it), an optional '-', the integer part (white space, an
// optional sign, digits), then the digits right after the first '.' anywhere in the rest (or the
// first ',' when allowComma and it comes first). No exponent. A fraction is read to its 300th
// digit at most.
double ParseDouble(const char* text, bool allowComma);
bool IsDigitChar(char c);
// The C-locale upper case of `c` is '0'..'9' or 'A'..'F'.
bool IsHexDigit(char c);
// '0'..'9' give 0..9, any other byte its upper-case code minus 55, kept to 8 bits.
int32_t HexCharValue(char c);
// The first `n` bytes read as hexadecimal digits by HexCharValue, each shifted in from the right
// (32 bits kept).
int32_t HexToInt(const char* chars, int32_t n);
