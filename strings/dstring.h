// DString: the support library's byte string. The object is one pointer to the text of a heap
// block whose 8-byte header holds the capacity (u32), the code page of the bytes (u16) and the
// decimals used when a floating-point number is appended (i16). The length is the position of the
// NUL. This layout is a contract: a caller's string crosses the library boundary as it is.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/byte_order.h"

template <class T>
class Vector;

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
  // The bytes before the text: the capacity (u32), the tag (u16) and the decimals (i16).
  static constexpr int kHeaderSize = 8;
  // The block's capacity in bytes, 0 without storage. Inline: callers that fill a block check it
  // on their fast path.
  uint32_t Capacity() const { return data_ == nullptr ? 0 : LoadLe32(data_ - kHeaderSize); }
  bool HasStorage() const { return data_ != nullptr; }

  // ---- Tags ----
  // The tag, or g_defaultCodePage when the tag is 0 or there is no storage.
  int32_t CodePage() const;
  // Gives the string a block if it has none; a negative cp or 2 stores the default.
  void SetCodePage(int32_t cp);
  // 1 without storage.
  int32_t Decimals() const;
  void SetDecimals(int32_t n);

  // ---- Code page conversion (defined in codepage/dstring_convert.cc) ----
  // The members that need the converters, the case rules or the registry are defined in the code
  // page layer, which builds on this class: a program that calls them links that layer too.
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
  // The UTF-16 text (to its NUL) converted into the default code page; a null text gives no
  // storage. This and the two below are defined in codepage/dstring_convert.cc.
  explicit DString(const char16_t* text);
  // The UTF-16 text converted into this string's own code page; a null text empties the string.
  void AssignWide(const char16_t* text);
  // Appends the UTF-16 text converted into this string's own code page; a null text does nothing.
  void AppendWide(const char16_t* text);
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

  // ---- Comparison and search (dstring_compare.cc) ----
  // Results are -1, 0 or 1; bytes compare unsigned. How empty sides order is fixed per operation
  // and is not a sort order (an empty string can come out "after" a non-empty text).
  // Compare: a non-empty text against an empty string gives -1; a null or empty text gives 1
  // against a non-empty string and 0 against an empty one.
  int32_t Compare(const char* text) const;
  // The first n bytes (n < 0: the text's length, so an empty text is a prefix of any non-empty
  // string). A null text: 0 for an empty string, 1 otherwise; any other text against an empty
  // string gives 1.
  int32_t CompareN(const char* text, int32_t n) const;
  // ASCII letters compared as lower case, whatever the locale. A null text: 0 for an empty string,
  // 1 otherwise; an empty string against a non-empty text gives 1.
  int32_t CompareNoCase(const char* text) const;
  // CompareNoCase with the UTF-16 text converted into this string's code page (null reads as
  // empty). Defined in codepage/dstring_convert.cc.
  int32_t CompareNoCaseWide(const char16_t* text) const;
  bool Equals(const char* text) const { return Compare(text) == 0; }
  bool Equals(const DString& other) const { return Compare(other.Text()) == 0; }
  bool Less(const char* text) const { return Compare(text) < 0; }
  bool Less(const DString& other) const { return Compare(other.Text()) < 0; }
  bool Greater(const char* text) const { return Compare(text) > 0; }
  bool Greater(const DString& other) const { return Compare(other.Text()) > 0; }

  // Searches give byte positions, -1 when nothing is found; a string without storage finds
  // nothing. A null needle counts as empty (found at the start of the search). A start outside
  // 0..length finds nothing.
  // The first c at or after `start`; a NUL finds the terminator.
  int32_t FindCharFrom(int32_t start, char c) const;
  int32_t Find(const char* needle) const;
  // The last occurrence (an empty needle is found at the length).
  int32_t FindLast(const char* needle) const;
  // The first c among the first n bytes of the block, bytes after the NUL included; n is cut to
  // the capacity.
  int32_t FindByte(char c, int32_t n) const;
  // The first p where the `length` bytes of `sequence` lie wholly within the first n bytes of the
  // block (n cut to the capacity).
  int32_t FindBytes(const void* sequence, int32_t length, int32_t n) const;
  // The first match at or after `start`. The string's bytes (never the needle's, which callers pass
  // upper-cased and simplified) are simplified with the punctuation-to-space letter rules of the
  // string's code page when `ignoreAccents`, then ASCII upper-cased when `ignoreCase`. A whole-word
  // match has no word character right before or after it. Defined in codepage/dstring_search.cc.
  int32_t FindEx(const char* needle, int32_t start, bool wholeWord, bool ignoreCase,
                 bool ignoreAccents) const;
  // ASCII letters, digits and '_'.
  static bool IsWordChar(char c);
  // The last c of the text. Without storage a NUL gives 0 and any other byte -1; with storage the
  // terminator is not found.
  int32_t FindLastChar(char c) const;
  // The last c at or before `start` (a start past the last byte means the last byte). A negative
  // start is returned as it is; without storage -1.
  int32_t FindLastCharFrom(int32_t start, char c) const;
  // The first position at or after `start` holding any byte of the NUL-terminated set.
  int32_t FindAnyFrom(int32_t start, const char* set) const;
  int32_t CountChar(char c) const;
  // The last '(' and the first ')' after it (the innermost pair of the last group); with no '('
  // at all, open is -1 and close the first ')'. False, and both left alone, when no ')' follows.
  bool FindParens(int32_t& open, int32_t& close) const;

  // ---- Editing (dstring_edit.cc; case and letters: codepage/dstring_case.cc) ----
  // Edits change this string in place and keep its code page tag. Arguments may point into the
  // string's own text. Positions outside the text change nothing unless said otherwise.
  // The byte at i, or 0 without storage or when i is not inside the text.
  int8_t ByteAt(int32_t i) const;
  // The last byte, 0 for an empty text.
  int8_t LastByte() const;
  // The address of the last byte, for reading or overwriting it in place. An empty string is given
  // a block and yields the address of its NUL.
  char* LastBytePtr();
  // Inserts the text before `pos`; a pos past the length changes nothing, a negative pos throws
  // "Error DString n<0".
  void Insert(const char* text, int32_t pos);
  // Removes `count` bytes from `pos` (everything from pos when they reach the end); a negative
  // pos throws "Error DString n<0", a negative count changes nothing.
  void Delete(int32_t pos, int32_t count);
  // Removes the first n bytes (all of them when n >= length); a negative n changes nothing.
  void DeleteLeft(int32_t n);
  // A new string of the bytes first..last inclusive in this string's code page; a last of -1
  // means the last byte, a last past it is cut to it; empty when first is outside the text or
  // last < first.
  DString Slice(int32_t first, int32_t last) const;
  // Reverses the bytes start..end inclusive; an end that is negative or past the last byte means
  // the last byte; a negative start changes nothing.
  void Reverse(int32_t start, int32_t end);

  // Trimming (space 0x20, tab 0x09, CR 0x0D, LF 0x0A).
  // Leading and trailing spaces; gives the string a block first.
  void TrimSpaces();
  // Leading and trailing spaces and tabs.
  void Trim();
  // Leading spaces and tabs.
  void TrimLeft();
  // Leading and trailing CR and LF bytes.
  void TrimLineBreaks();
  // Every run of spaces becomes one space.
  void CollapseSpaces();

  // Removal and replacement. A NUL byte is never removed; a null text counts as empty.
  // Removes the first c; false when there is none.
  bool RemoveChar(char c);
  // Removes every c; true.
  bool RemoveAllChar(char c);
  // Removes every byte of the NUL-terminated set; true.
  bool RemoveChars(const char* set);
  // Removes the first '&' and returns the text.
  const char* RemoveAmpersand();
  // Removes the last character: in a UTF-8 string the whole last sequence (the last byte and the
  // continuation bytes before it), otherwise the last byte.
  void DropLastChar();
  // Replaces every byte `from` by `to` (a NUL `to` cuts the text at the first of them); returns
  // how many were replaced, 0 when from equals to.
  int32_t ReplaceChar(char from, char to);
  // Replaces each occurrence of `find` (a whole word when asked) by `replacement`, resuming the
  // search after each inserted replacement, so a replacement holding `find` is not replaced
  // again. Returns the count; 0 when find is empty or equals the replacement.
  int32_t Replace(const char* find, const char* replacement, bool wholeWord);

  // Enclosing characters. These results are kept as the library has always given them: a failed
  // strip can still have cut the text.
  // At least 3 bytes, the first '[' and the last ']'.
  bool IsBracketed() const;
  // Cuts at the last ')' (which must not be the first byte), then removes a leading '('; true
  // only when both were there.
  bool StripParentheses();
  // As StripParentheses with the first ']' and a leading '['.
  bool StripBrackets();
  // TrimSpaces, then removes a final q and a leading q (q = 0 means '"'); true when both were
  // there (a final q alone is removed all the same).
  bool Unquote(char q);
  // TrimSpaces, then removes a final '>' and a leading '<'; true when both were there (a final
  // '>' alone is removed all the same).
  bool StripAngleBrackets();
  // Upper-cases 'a'..'z' at the first byte, or at the second when the first is '&'.
  void CapitalizeFirst();

  // Case and letters, by the rules of the string's own code page (and its record in the global
  // registry, when it has one). A UTF-8 string is changed character by character and may grow
  // or shrink.
  void MakeUpper(bool accented);
  // Accented letters included; with includeFirst false the first character stays.
  void MakeLower(bool includeFirst);
  // The first character of every word upper case, the others lower case (accented letters
  // included); a word starts at the beginning and after each space or '-'. Returns the length.
  int32_t Capitalize();
  // Every byte through the ASCII-only letter simplification of the code page, byte by byte even
  // in a UTF-8 string (stored keys were made so).
  void MakePlain();
  // The punctuation-to-space letter simplification; true when something changed.
  bool Simplify();
  // Appends the special letters that simplify to the string's letters; true when the string is
  // not empty afterwards.
  bool AddSpecialLetters();

  // ---- Escaped text, body extraction and file records (dstring_records.cc) ----
  // The escapes rewrite the text in place and keep the tag. A percent escape is '%' and two
  // upper-case hexadecimal digits.
  // Keeps a..z, A..Z, 0..9 and '.', and in a UTF-8 string every byte from 0x80 up (the kept set
  // the stored texts were written with); escapes every other byte, the space included.
  void UrlEncode();
  // '+' becomes a space and '%' with the (at most two) bytes after it becomes one byte; the digits
  // are not checked, as the library always read them, and a byte value 0 or a final '%' gives
  // nothing.
  void UrlDecode();
  // Escapes ',', CR, LF and '%'.
  void EscapeSeparators();
  // Undoes both encoders: '%' and two hexadecimal digits become their byte (0 gives nothing), a
  // '%' without two bytes after it is dropped, '+' stays.
  void PercentDecode();
  // A copy of the text in the default code page with its first n bytes (n < 0: all) as
  // hexadecimal digits.
  DString ToHexCopy(int32_t n) const;
  // Keeps only the text between "<BODY>" and "</BODY>" (upper case, as the markup the library
  // reads is written), with line breaks trimmed off both ends; false and no change when either
  // tag is missing.
  bool ExtractBody();
  // Writes the text as a record: its length as 16-bit little-endian, the bytes, LF. Returns the
  // LF written, or EOF when any write failed or the text has 65,536 bytes or more (then nothing
  // is written).
  int WriteRecord(std::FILE* file) const;
  // Reads one record into the string. False, with the string unchanged, at end of file, on a
  // truncated record, when the byte after the text is not LF, and when the length exceeds
  // maxLength (then only the two length bytes are consumed). A text holding LF reads back whole.
  bool ReadRecord(std::FILE* file, int32_t maxLength);

  // ---- Splitting into fields (dstring_split.cc) ----
  // The string itself is never changed; it may be one of the outputs (a key, a value, an element
  // of the list).
  // Cuts the text into new fields at the end of `list` (cleared first) at every byte of the
  // NUL-terminated `separators`. Once the list holds maxFields fields (maxFields >= 0), further
  // separators are passed over and the rest of the text goes whole into the last field, the
  // separator before it included (maxFields 0 leaves the list empty). keepEmpty keeps the empty
  // fields between separators (a trailing one is never made). Each field is tagged codePage (0
  // reads the default). A separator at position 0 without keepEmpty does not end a field: it
  // stays the first byte of the first field, as the library always split. Returns true.
  bool Split(const char* separators, Vector<DString>& list, int32_t maxFields, bool keepEmpty,
             int32_t codePage) const;
  // As Split, but a field ended by a separator keeps it as its last byte, and with keepEmpty a
  // separator right after another makes a field of its own; so with keepEmpty and no limit the
  // fields joined give back the text.
  bool SplitKeepSeparators(const char* separators, Vector<DString>& list, int32_t maxFields,
                           bool keepEmpty, int32_t codePage) const;
  // Split with code page 0, then TrimSpaces on every field.
  bool SplitTrimmed(const char* separators, Vector<DString>& list, int32_t maxFields,
                    bool keepEmpty) const;
  // Splits at the first c (not a NUL): value gets the text after it, key the bytes before it, each
  // keeping its own tag. False, both left alone, when c is absent or the first byte.
  bool SplitAtChar(DString& key, DString& value, char c) const;
  bool SplitKeyValue(DString& key, DString& value) const { return SplitAtChar(key, value, '='); }
  // The position just after the first run of set bytes that starts outside double quotes (inside
  // the run quotes no longer count); -1 when there is none or the run reaches the end.
  int32_t FindUnquoted(const char* set) const;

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
// The digit value and the digit loop of HexValue (defined beside it, in dstring.cc): '0'..'9' give
// 0..9, any other byte its upper-case code minus 55, kept to 8 bits; HexToInt shifts the values of
// the first `n` bytes in from the right (32 bits kept).
int32_t HexCharValue(char c);
int32_t HexToInt(const char* chars, int32_t n);
