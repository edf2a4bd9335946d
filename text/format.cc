// Format's parser, layout and digit writers. A call first lays its whole output out as pieces
// (runs of bytes and numbers with their padding), reading every argument, and then writes the
// pieces once, straight into the target's block: an argument may point into the target's text,
// which must stay in place until every argument has been read. When a text or the format lies in
// the target's block, or there are many pieces, they are written into a buffer apart first.
#include "text/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/fatal_report.h"
#include "runtime/hex.h"

namespace {

// The target is given room for the output and this many bytes more, as the device's formatter
// gave it, with the string's usual slack.
constexpr int64_t kReserveStep = 20;
// The longest output: with its reserve it still fits a DString's 32-bit capacity.
constexpr int64_t kMaxOutput = INT32_MAX - kReserveStep;
constexpr int32_t kPointerDigits = 2 * sizeof(void*);
// The pieces laid out before they are written; formats rarely have more.
constexpr int kPieceCount = 16;
// A DString's block holds two spare bytes past its capacity.
constexpr int64_t kBlockSpare = 2;

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Fields and runs are mostly a few bytes long: they are moved with two overlapping fixed-size
// moves, which the compiler turns into plain loads and stores, rather than a call into the C
// library. (A byte loop would not do: the compiler turns it back into that call.)
[[gnu::always_inline]] inline void Copy(char* at, const char* from, int64_t n) {
  auto size = static_cast<size_t>(n);
  if (size >= 8) {
    if (size > 32) {
      std::memcpy(at, from, size);
    } else if (size > 16) {
      std::memcpy(at, from, 16);
      std::memcpy(at + size - 16, from + size - 16, 16);
    } else {
      std::memcpy(at, from, 8);
      std::memcpy(at + size - 8, from + size - 8, 8);
    }
  } else if (size >= 4) {
    std::memcpy(at, from, 4);
    std::memcpy(at + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    // One to three bytes: the first, the middle and the last cover them.
    at[0] = from[0];
    at[size / 2] = from[size / 2];
    at[size - 1] = from[size - 1];
  }
}

// Mostly no bytes at all: padding is the exception.
[[gnu::always_inline]] inline void Fill(char* at, char c, int64_t n) {
  auto size = static_cast<size_t>(n);
  if (size == 0) return;
  if (size >= 8) {
    if (size > 16) {
      std::memset(at, c, size);
      return;
    }
    std::memset(at, c, 8);
    std::memset(at + size - 8, c, 8);
  } else if (size >= 4) {
    std::memset(at, c, 4);
    std::memset(at + size - 4, c, 4);
  } else {
    at[0] = c;
    at[size / 2] = c;
    at[size - 1] = c;
  }
}

class VaListArguments final : public FormatArguments {
 public:
  explicit VaListArguments(va_list& args) : args_(args) {}
  int32_t Int() override { return va_arg(args_, int32_t); }
  int32_t FieldSize() override { return va_arg(args_, int32_t); }
  const char* Text() override { return va_arg(args_, const char*); }
  const void* Pointer() override { return va_arg(args_, const void*); }

 private:
  va_list& args_;
};

// What one conversion (flags, width, precision, length) asked for; reset at each '%'.
struct Conversion {
  int32_t width = 0;
  int32_t precision = 0;
  bool precisionGiven = false;
  bool left = false;
  bool forceSign = false;
  bool spaceForPositive = true;
  bool alternate = false;
  bool zeroPad = false;
  char modifier = '\0';
};

// One piece of the output: the format's literal text up to a conversion, then the conversion's
// field, a run of bytes (a text, a character) or a number (its head, the sign or 0x prefix, then
// zeros, then digits), with spaces before or after it. Only the members a piece uses are set.
struct Piece {
  const char* literal;
  int64_t literalLength;
  const char* text;  // the run's bytes; null for a number
  int64_t length;    // of the run, or of the number's head and digits
  int64_t before;    // spaces
  int64_t after;     // spaces
  int64_t zeros;
  uint64_t magnitude;
  int32_t digits;
  int32_t insertion;  // length of the head
  // The head's bytes, as named members: an indexed array would keep them out of registers.
  char headFirst;
  char headSecond;
  char letter;
  char byte;  // the byte of a %c, which its run points to
};

bool ApplyFlag(char c, Conversion& conversion) {
  if (c > '0') return false;  // every flag sorts at or before '0'; letters and digits after it
  switch (c) {
    case '0':
      conversion.zeroPad = true;
      return true;
    case '-':
      conversion.left = true;
      return true;
    case '+':
      conversion.forceSign = true;
      conversion.spaceForPositive = false;
      return true;
    case ' ':
      conversion.forceSign = true;
      return true;
    case '#':
      conversion.alternate = true;
      return true;
    case '\'':
      return true;
    default:
      return false;
  }
}

// A run of decimal digits, saturating at INT32_MAX.
int32_t ParseCount(const char*& p) {
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Held at INT32_MAX + 1 at most, so that it never overflows.
    value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
  }
  return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

// Reads flags, width, precision and length modifier, leaving `p` at the conversion's letter.
template <class Arguments>
[[gnu::always_inline]] inline void ParseSpecification(const char*& p, Arguments& arguments,
                                                      Conversion& conversion) {
  // Flags, '*', digits and '.' all sort at or before '9': a letter right after the '%' skips them.
  if (*p <= '9') {
    while (ApplyFlag(*p, conversion)) ++p;
    if (*p == '*') {
      ++p;
      int32_t width = arguments.FieldSize();
      if (width < 0) {
        conversion.left = true;
        width = width == INT32_MIN ? INT32_MAX : -width;
      }
      conversion.width = width;
    } else {
      conversion.width = ParseCount(p);
    }
    if (*p == '.') {
      ++p;
      conversion.precisionGiven = true;
      if (*p == '*') {
        ++p;
        int32_t precision = arguments.FieldSize();
        if (precision < 0) {
          conversion.precisionGiven = false;
          precision = 0;
        }
        conversion.precision = precision;
      } else {
        conversion.precision = ParseCount(p);
      }
    }
  }
  if (*p == 'h') {
    conversion.modifier = 'h';
    ++p;
  } else if (*p == 'l') {
    conversion.modifier = 'l';
    ++p;
    if (*p == 'l') ++p;
  }
}

constexpr auto kPowersOfTen = [] {
  std::array<uint32_t, 10> powers{};
  uint32_t power = 1;
  for (uint32_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

int32_t DecimalDigitCount(uint32_t value) {
  value |= 1;  // 0 has one digit, like 1
  // The bit width times log10(2), rounded down, is the count or one less.
  int32_t guess = (static_cast<int32_t>(std::bit_width(value)) * 1233) >> 12;
  return guess + (value >= kPowersOfTen[static_cast<size_t>(guess)] ? 1 : 0);
}

int32_t BinaryBaseDigitCount(uint64_t value, int shift) {
  return std::max(1, (static_cast<int32_t>(std::bit_width(value)) + shift - 1) / shift);
}

// Writes the decimal digits of `value` backwards, two at a time, ending just before `end`.
void WriteDecimal(uint32_t value, char* end) {
  char* at = end;
  while (value >= 100) {
    auto pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    at -= 2;
    std::memcpy(at, &kDigitPairs[pair], 2);
  }
  if (value >= 10) {
    std::memcpy(at - 2, &kDigitPairs[static_cast<size_t>(value) * 2], 2);
  } else {
    *--at = static_cast<char>('0' + value);
  }
}

// Writes the `count` lowest digits of `value` in base 2^shift at `out`.
void WriteBinaryBase(uint64_t value, int shift, const char* alphabet, int32_t count, char* out) {
  uint64_t mask = (uint64_t{1} << shift) - 1;
  for (int32_t i = count - 1; i >= 0; --i) {
    out[i] = alphabet[value & mask];
    value >>= shift;
  }
}

// Spaces up to the width, before the content or after it when justifying left; returns the
// field's length.
[[gnu::always_inline]] inline int64_t Pad(const Conversion& conversion, int64_t content,
                                          Piece& piece) {
  int64_t spaces = std::max<int64_t>(conversion.width - content, 0);
  piece.before = conversion.left ? 0 : spaces;
  piece.after = conversion.left ? spaces : 0;
  return content + spaces;
}

[[gnu::always_inline]] inline void SetRun(Piece& piece, const char* text, int64_t length) {
  piece.text = text;
  piece.length = length;
  piece.zeros = 0;
}

// Lays out the numeric argument of d o u x X p a and returns the field's length; its digits
// are written with the piece.
template <class Arguments>
[[gnu::always_inline]] inline int64_t LayOutNumber(Arguments& arguments, Conversion& conversion,
                                                char letter, Piece& piece) {
  uint64_t magnitude = 0;
  int sign = 0;
  if (letter == 'p') {
    magnitude = reinterpret_cast<uintptr_t>(arguments.Pointer());
    sign = magnitude != 0 ? 1 : 0;
  } else if (letter == 'd') {
    int32_t value = arguments.Int();
    if (conversion.modifier == 'h') value = static_cast<int16_t>(value);
    sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
    magnitude = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                          : static_cast<uint64_t>(value);
  } else {
    auto value = static_cast<uint32_t>(arguments.Int());
    if (conversion.modifier == 'h' && letter != 'a') value = static_cast<uint16_t>(value);
    sign = value != 0 ? 1 : 0;
    magnitude = value;
  }

  piece.text = nullptr;
  piece.letter = letter;
  piece.magnitude = magnitude;
  piece.insertion = 0;
  if (letter == 'd' && sign < 0) {
    piece.headFirst = '-';
    piece.insertion = 1;
  } else if (letter == 'd' && conversion.forceSign) {
    piece.headFirst = conversion.spaceForPositive ? ' ' : '+';
    piece.insertion = 1;
  } else if ((letter == 'x' || letter == 'X') && conversion.alternate && sign != 0) {
    piece.headFirst = '0';
    piece.headSecond = letter;
    piece.insertion = 2;
  }
  if (!conversion.precisionGiven) conversion.precision = 1;

  int32_t digits = 0;
  if (conversion.precision != 0 || sign != 0) {
    switch (letter) {
      case 'a':
        digits = 2;
        break;
      case 'd':
      case 'u':
        digits = DecimalDigitCount(static_cast<uint32_t>(magnitude));
        break;
      case 'o':
        digits = BinaryBaseDigitCount(magnitude, 3);
        break;
      case 'p':
        digits = kPointerDigits;
        break;
      default:
        digits = BinaryBaseDigitCount(magnitude, 4);
        break;
    }
  }
  piece.digits = digits;
  int64_t length = piece.insertion + digits;
  piece.length = length;

  // The digits of an octal number begin with '0' only when it is 0.
  if (letter == 'o' && conversion.alternate && (digits == 0 || magnitude != 0) &&
      (!conversion.precisionGiven || conversion.precision <= digits)) {
    conversion.precision = digits + 1;
    conversion.precisionGiven = true;
  }
  int64_t zeros = digits < conversion.precision ? conversion.precision - digits : 0;
  if (conversion.zeroPad && !conversion.left) {
    int64_t room = conversion.width - (length + zeros);
    if (room > 0) zeros += room;
  }
  piece.zeros = zeros;
  return Pad(conversion, length + zeros, piece);
}

[[gnu::always_inline]] inline void WriteDigits(const Piece& piece, char* out) {
  if (piece.digits == 0) return;
  switch (piece.letter) {
    case 'a':
      out[0] = static_cast<char>('A' + piece.magnitude / 26);
      out[1] = static_cast<char>('A' + piece.magnitude % 26);
      break;
    case 'd':
    case 'u':
      WriteDecimal(static_cast<uint32_t>(piece.magnitude), out + piece.digits);
      break;
    case 'o':
      WriteBinaryBase(piece.magnitude, 3, kLowerHexDigits, piece.digits, out);
      break;
    case 'x':
      WriteBinaryBase(piece.magnitude, 4, kLowerHexDigits, piece.digits, out);
      break;
    default:
      WriteBinaryBase(piece.magnitude, 4, kUpperHexDigits, piece.digits, out);
      break;
  }
}

// Lays out a conversion other than a number and returns the field's length. `letter` points at
// the conversion's letter in the format (the format's NUL when it ended there); a %% or an
// unknown letter is that byte itself.
template <class Arguments>
[[gnu::always_inline]] inline int64_t LayOutOther(Arguments& arguments, Conversion& conversion,
                                               const char* letter, Piece& piece) {
  switch (*letter) {
    case 's': {
      const char* text = arguments.Text();
      if (text == nullptr) text = "";
      auto length = conversion.precisionGiven
                        ? strnlen(text, static_cast<size_t>(conversion.precision))
                        : std::strlen(text);
      SetRun(piece, text, static_cast<int64_t>(length));
      break;
    }
    case 'c':
      piece.byte = static_cast<char>(arguments.Int());
      SetRun(piece, &piece.byte, 1);  // a %c of 0 is one byte too
      break;
    case '%':
      SetRun(piece, letter, 1);
      break;
    default:
      // An unknown conversion is its letter alone, unpadded; the end of the format is nothing.
      SetRun(piece, letter, *letter != '\0' ? 1 : 0);
      conversion.width = 0;
      break;
  }
  return Pad(conversion, piece.length, piece);
}

// Fetches the argument of one conversion, lays it out and returns the field's length. A number is
// laid out with its letter known, so that the tests of the letter fold away.
template <class Arguments>
[[gnu::always_inline]] inline int64_t LayOut(Arguments& arguments, Conversion& conversion,
                                          const char* letter, Piece& piece) {
  // i is d; D, U and O are ld, lu and lo, whatever length modifier came before them.
  switch (*letter) {
    case 'D':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'd':
    case 'i':
      return LayOutNumber(arguments, conversion, 'd', piece);
    case 'U':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'u':
      return LayOutNumber(arguments, conversion, 'u', piece);
    case 'O':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'o':
      return LayOutNumber(arguments, conversion, 'o', piece);
    case 'x':
      return LayOutNumber(arguments, conversion, 'x', piece);
    case 'X':
      return LayOutNumber(arguments, conversion, 'X', piece);
    case 'p':
      return LayOutNumber(arguments, conversion, 'p', piece);
    case 'a':
      return LayOutNumber(arguments, conversion, 'a', piece);
    default:
      return LayOutOther(arguments, conversion, letter, piece);
  }
}

// Writes one piece at `at` and returns the position after it. The members are read once, up
// front: every byte stored could otherwise alias them and force them to be read again.
[[gnu::always_inline]] inline char* WritePiece(const Piece& piece, char* at) {
  const char* text = piece.text;
  int64_t length = piece.length;
  int64_t before = piece.before;
  int64_t after = piece.after;
  Copy(at, piece.literal, piece.literalLength);
  at += piece.literalLength;
  Fill(at, ' ', before);
  at += before;
  if (text != nullptr) {
    Copy(at, text, length);
  } else {
    int32_t insertion = piece.insertion;
    int64_t zeros = piece.zeros;
    if (insertion > 0) at[0] = piece.headFirst;
    if (insertion > 1) at[1] = piece.headSecond;
    Fill(at + insertion, '0', zeros);
    WriteDigits(piece, at + insertion + zeros);
    at += zeros;
  }
  at += length;
  Fill(at, ' ', after);
  return at + after;
}

char* WritePieces(const Piece* pieces, int count, char* at) {
  for (int i = 0; i < count; ++i) at = WritePiece(pieces[i], at);
  return at;
}

// A growing buffer apart from the target, for the outputs that cannot be written into it at once.
class Buffer {
 public:
  // Room for `n` more bytes at the end of the buffer, which grows by them.
  char* Extend(int64_t n) {
    int64_t needed = length_ + n;
    if (needed > capacity_) Grow(needed);
    char* at = data_.get() + length_;
    length_ = needed;
    return at;
  }

  int64_t Length() const { return length_; }
  const char* Data() const { return data_.get(); }

 private:
  void Grow(int64_t needed) {
    // The layout keeps every output within kMaxOutput, and so the capacity.
    int64_t capacity = std::min(std::max(needed, 2 * capacity_), kMaxOutput);
    auto size = static_cast<size_t>(capacity);
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    CheckAllocation(grown.get(), 1, static_cast<int32_t>(capacity));
    if (length_ > 0) std::memcpy(grown.get(), data_.get(), static_cast<size_t>(length_));
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  int64_t length_ = 0;
  int64_t capacity_ = 0;
};

// Where the pieces go: into the target's block at the end, or, when a piece reads from that
// block or the pieces outnumber the room for them, into a buffer apart first.
class Destination {
 public:
  explicit Destination(const DString& target) {
    if (target.HasStorage()) {
      block_ = reinterpret_cast<uintptr_t>(target.Text());
      blockEnd_ = block_ + target.Capacity() + kBlockSpare;
    }
  }

  bool InTarget(const char* bytes) const {
    auto at = reinterpret_cast<uintptr_t>(bytes);
    return at >= block_ && at < blockEnd_;
  }

  // Writes pieces laid out before the last ones into the buffer apart; `total` counts them all.
  void Flush(const Piece* pieces, int count, int64_t total) {
    if (buffer_ == nullptr) buffer_ = std::make_unique<Buffer>();
    WritePieces(pieces, count, buffer_->Extend(total - buffer_->Length()));
  }

  // Replaces the target's text by the output, keeping its tag and decimals.
  int32_t WriteInto(DString& target, const Piece* pieces, int count, int64_t total, bool apart) {
    if (apart || buffer_ != nullptr) Flush(pieces, count, total);
    target.Reserve(static_cast<int32_t>(total + kReserveStep), true);
    // The target owns the block Reserve has just sized; its text is written in place.
    char* text = const_cast<char*>(target.Text());
    if (buffer_ != nullptr) {
      Copy(text, buffer_->Data(), total);
    } else {
      WritePieces(pieces, count, text);
    }
    text[total] = '\0';
    return static_cast<int32_t>(total);
  }

 private:
  uintptr_t block_ = 0;
  uintptr_t blockEnd_ = 0;
  std::unique_ptr<Buffer> buffer_;
};

template <class Arguments>
int32_t FormatWith(DString& target, const char* format, Arguments& arguments) {
  if (format == nullptr) format = "";
  Destination destination(target);
  Piece pieces[kPieceCount];
  int count = 0;
  int64_t total = 0;
  bool apart = destination.InTarget(format);
  const char* p = format;
  while (*p != '\0') {
    const char* literal = p;
    while (*p != '%' && *p != '\0') ++p;
    if (count == kPieceCount) {
      destination.Flush(pieces, count, total);
      count = 0;
    }
    Piece& piece = pieces[count++];
    piece.literal = literal;
    piece.literalLength = p - literal;
    total += p - literal;
    if (*p == '\0') {
      // The format's last run, without a conversion.
      SetRun(piece, p, 0);
      piece.before = 0;
      piece.after = 0;
      break;
    }
    ++p;
    Conversion conversion;
    ParseSpecification(p, arguments, conversion);
    total += LayOut(arguments, conversion, p, piece);
    if (total > kMaxOutput) CheckAllocation(nullptr, 1, INT32_MAX);
    if (destination.InTarget(piece.text)) apart = true;
    if (*p != '\0') ++p;
  }
  if (total > kMaxOutput) CheckAllocation(nullptr, 1, INT32_MAX);
  return destination.WriteInto(target, pieces, count, total, apart);
}

}  // namespace

int32_t Format(DString& target, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t length = 0;
  try {
    VaListArguments arguments(args);
    length = FormatWith(target, format, arguments);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return length;
}

int32_t FormatFrom(DString& target, const char* format, FormatArguments& arguments) {
  return FormatWith(target, format, arguments);
}
