// Format's parser, field layout and digit writers. The output is built apart, in a buffer of the
// formatter's own, and copied into the target at the end: an argument may point into the target's
// text, which must stay in place until every argument has been read.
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
constexpr int64_t kInlineOutput = 256;
constexpr int32_t kPointerDigits = 2 * sizeof(void*);

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The two hexadecimal digits of every byte value, in lower case then in upper case.
constexpr auto kHexPairs = [] {
  std::array<std::array<char, 512>, 2> pairs{};
  for (size_t c = 0; c < 2; ++c) {
    const char* digits = c == 0 ? "0123456789abcdef" : "0123456789ABCDEF";
    for (size_t i = 0; i < 256; ++i) {
      pairs[c][2 * i] = digits[i >> 4];
      pairs[c][2 * i + 1] = digits[i & 15];
    }
  }
  return pairs;
}();

// Fields and runs are mostly a few bytes long: they are moved with two overlapping fixed-size
// moves, which the compiler turns into plain loads and stores, rather than a call into the C
// library. (A byte loop would not do: the compiler turns it back into that call.)
[[gnu::always_inline]] inline void Copy(char* at, const char* from, int64_t n) {
  auto size = static_cast<size_t>(n);
  // One byte, the space between fields, is the commonest literal of all.
  if (size == 1) {
    at[0] = from[0];
    return;
  }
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

// The storage of the output under construction: an inline block, replaced by a larger one from
// the heap when the output outgrows it.
class OutputStorage {
 public:
  char* Begin() { return data_; }
  char* End() { return data_ + capacity_; }

  // Moves the `length` bytes written so far into a block with room for `n` more.
  [[gnu::noinline]] void Grow(int64_t length, int64_t n) {
    int64_t needed = length + n;
    if (needed > kMaxOutput) CheckAllocation(nullptr, 1, INT32_MAX);
    // Never beyond kMaxOutput, so that every longer output comes back here.
    int64_t capacity = std::min(std::max(needed, 2 * capacity_), kMaxOutput);
    auto size = static_cast<size_t>(capacity);
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    CheckAllocation(grown.get(), 1, static_cast<int32_t>(capacity));
    std::memcpy(grown.get(), data_, static_cast<size_t>(length));
    heap_ = std::move(grown);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  // Replaces the target's text by the `length` bytes of output, keeping its tag and decimals.
  int32_t MoveInto(DString& target, int64_t length) const {
    // The target owns its block; its text is written in place. Reserve with slack keeps a block
    // of n + 2 bytes or more as it is, so such a block is used without the call.
    char* text = const_cast<char*>(target.Text());
    if (target.Capacity() < length + kReserveStep + 2) {
      target.Reserve(static_cast<int32_t>(length + kReserveStep), true);
      text = const_cast<char*>(target.Text());
    }
    Copy(text, data_, length);
    text[length] = '\0';
    return static_cast<int32_t>(length);
  }

 private:
  char inline_[kInlineOutput];
  std::unique_ptr<char[]> heap_;
  char* data_ = inline_;
  int64_t capacity_ = kInlineOutput;
};

// The output under construction: the position of its next byte and the end of its storage, apart
// from the storage so that they stay in registers.
class Output {
 public:
  explicit Output(OutputStorage& storage)
      : storage_(storage), at_(storage.Begin()), end_(storage.End()) {}

  // Room for `n` more bytes at the end of the output, which grows by them.
  char* Extend(int64_t n) {
    if (end_ - at_ < n) {
      int64_t length = at_ - storage_.Begin();
      storage_.Grow(length, n);
      at_ = storage_.Begin() + length;
      end_ = storage_.End();
    }
    char* at = at_;
    at_ += n;
    return at;
  }

  int32_t MoveInto(DString& target) const {
    return storage_.MoveInto(target, at_ - storage_.Begin());
  }

 private:
  OutputStorage& storage_;
  char* at_;
  char* end_;
};

// The flags of a conversion, and whether it has a precision, as bits of one word: separate
// booleans would take a register each.
enum ConversionBit : uint32_t {
  kLeft = 1,
  kPlus = 2,
  kSpace = 4,
  kAlternate = 8,
  kZeroPad = 16,
  kIgnoredFlag = 32,  // the apostrophe
  kPrecisionGiven = 64,
};

// What one conversion (flags, width, precision, length, letter) asked for; reset at each '%'.
struct Conversion {
  int32_t width = 0;
  int32_t precision = 0;
  uint32_t bits = 0;
  char modifier = '\0';
  char letter = '\0';

  bool Has(uint32_t bit) const { return (bits & bit) != 0; }
};

// The converted text of one conversion: the bytes of a text or character, or a number's head (its
// sign or 0x prefix) and digits; zeros go in after the head.
struct Field {
  const char* text = nullptr;  // null for a number
  int64_t length = 0;          // of the text, or of the number's head and digits
  int64_t insertion = 0;       // length of the head
  int64_t zeros = 0;
  // The head's bytes, as named fields: an indexed array would keep the field out of registers.
  char headFirst = '\0';
  char headSecond = '\0';
  char letter = '\0';
  int32_t digits = 0;
  uint64_t magnitude = 0;
};

// The bit of each flag, indexed from ' ': every flag sorts from ' ' to '0'. 0 for other bytes.
constexpr auto kFlagBits = [] {
  std::array<uint8_t, '0' - ' ' + 1> bits{};
  bits[' ' - ' '] = kSpace;
  bits['#' - ' '] = kAlternate;
  bits['\'' - ' '] = kIgnoredFlag;
  bits['+' - ' '] = kPlus;
  bits['-' - ' '] = kLeft;
  bits['0' - ' '] = kZeroPad;
  return bits;
}();

[[gnu::always_inline]] inline uint32_t FlagBit(char c) {
  uint32_t index = static_cast<uint8_t>(c) - uint32_t{' '};
  return index < kFlagBits.size() ? kFlagBits[index] : 0;
}

// A run of more than nine decimal digits at `p`, saturating at INT32_MAX.
[[gnu::noinline]] int32_t ParseLongCount(const char* p) {
  int64_t value = 0;
  for (uint32_t digit; (digit = static_cast<uint8_t>(*p) - uint32_t{'0'}) < 10; ++p) {
    // Held at INT32_MAX + 1 at most, so that it never overflows.
    value = std::min<int64_t>(value * 10 + digit, int64_t{INT32_MAX} + 1);
  }
  return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

// A run of decimal digits, saturating at INT32_MAX. A single digit, the commonest width and
// precision, is read without the loop; runs of up to nine digits, all there is in practice, are
// summed without the saturation's test on each digit.
[[gnu::always_inline]] inline int32_t ParseCount(const char*& p) {
  uint32_t first = static_cast<uint8_t>(p[0]) - uint32_t{'0'};
  if (first >= 10) return 0;
  // p[0] is a digit, so p[1] is still within the format.
  if (static_cast<uint8_t>(p[1]) - uint32_t{'0'} >= 10) {
    ++p;
    return static_cast<int32_t>(first);
  }
  const char* start = p;
  uint32_t value = 0;
  for (uint32_t digit; (digit = static_cast<uint8_t>(*p) - uint32_t{'0'}) < 10; ++p) {
    value = value * 10 + digit;
  }
  if (p - start <= 9) return static_cast<int32_t>(value);
  return ParseLongCount(start);
}

// Flags, width and precision.
template <class Arguments>
[[gnu::always_inline]] inline void ParseFieldSizes(const char*& p, Arguments& arguments,
                                                   Conversion& conversion) {
  for (uint32_t bit; (bit = FlagBit(*p)) != 0; ++p) conversion.bits |= bit;
  if (*p == '*') {
    ++p;
    int32_t width = arguments.FieldSize();
    if (width < 0) {
      conversion.bits |= kLeft;
      width = width == INT32_MIN ? INT32_MAX : -width;
    }
    conversion.width = width;
  } else {
    conversion.width = ParseCount(p);
  }
  if (*p == '.') {
    ++p;
    conversion.bits |= kPrecisionGiven;
    if (*p == '*') {
      ++p;
      int32_t precision = arguments.FieldSize();
      if (precision < 0) {
        conversion.bits &= ~uint32_t{kPrecisionGiven};
        precision = 0;
      }
      conversion.precision = precision;
    } else {
      conversion.precision = ParseCount(p);
    }
  }
}

// The length modifier and the letter.
[[gnu::always_inline]] inline void ParseLetter(const char*& p, Conversion& conversion) {
  if (*p == 'h') {
    conversion.modifier = 'h';
    ++p;
  } else if (*p == 'l') {
    conversion.modifier = 'l';
    ++p;
    if (*p == 'l') ++p;
  }
  conversion.letter = *p;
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

// Writes the decimal digits of `value` backwards, ending just before `end`: four at a time (one
// division by 10000, then two by 100 on a small number), then a pair, then the last one or two.
[[gnu::always_inline]] inline void WriteDecimal(uint32_t value, char* end) {
  char* at = end;
  while (value >= 10000) {
    uint32_t four = value % 10000;
    value /= 10000;
    at -= 4;
    std::memcpy(at, &kDigitPairs[static_cast<size_t>(four / 100) * 2], 2);
    std::memcpy(at + 2, &kDigitPairs[static_cast<size_t>(four % 100) * 2], 2);
  }
  if (value >= 100) {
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

// Writes the `count` lowest hexadecimal digits of `value` at `out`, a byte (two digits) at a time
// from the end; `pairs` is a row of kHexPairs.
void WriteHex(uint64_t value, const std::array<char, 512>& pairs, int32_t count, char* out) {
  int32_t at = count;
  for (; at >= 2; at -= 2) {
    std::memcpy(out + at - 2, &pairs[static_cast<size_t>(value & 0xFF) * 2], 2);
    value >>= 8;
  }
  if (at == 1) out[0] = pairs[static_cast<size_t>(value & 0xF) * 2 + 1];
}

// Lays out the numeric argument of d o u x X p a. Its digits are written later, straight into
// the output (reading freshly written bytes back would stall the stores).
template <class Arguments>
[[gnu::always_inline]] inline Field ConvertNumber(Arguments& arguments, Conversion& conversion,
                                                  char letter) {
  uint64_t magnitude = 0;
  int sign = 0;
  if (letter == 'p') {
    conversion.modifier = '\0';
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

  Field field;
  field.letter = letter;
  field.magnitude = magnitude;
  if (letter == 'd' && sign < 0) {
    field.headFirst = '-';
    field.insertion = 1;
  } else if (letter == 'd' && conversion.Has(kPlus | kSpace)) {
    field.headFirst = conversion.Has(kPlus) ? '+' : ' ';
    field.insertion = 1;
  } else if ((letter == 'x' || letter == 'X') && conversion.Has(kAlternate) && sign != 0) {
    field.headFirst = '0';
    field.headSecond = letter;
    field.insertion = 2;
  }
  if (!conversion.Has(kPrecisionGiven)) conversion.precision = 1;

  if (conversion.precision != 0 || sign != 0) {
    switch (letter) {
      case 'a':
        field.digits = 2;
        break;
      case 'd':
      case 'u':
        field.digits = DecimalDigitCount(static_cast<uint32_t>(magnitude));
        break;
      case 'o':
        field.digits = BinaryBaseDigitCount(magnitude, 3);
        break;
      case 'p':
        field.digits = kPointerDigits;
        break;
      default:
        field.digits = BinaryBaseDigitCount(magnitude, 4);
        break;
    }
  }
  field.length = field.insertion + field.digits;

  // The digits of an octal number begin with '0' only when it is 0.
  if (letter == 'o' && conversion.Has(kAlternate) && (field.digits == 0 || magnitude != 0) &&
      (!conversion.Has(kPrecisionGiven) || conversion.precision <= field.digits)) {
    conversion.precision = field.digits + 1;
    conversion.bits |= kPrecisionGiven;
  }
  if (field.digits < conversion.precision) field.zeros = conversion.precision - field.digits;
  if ((conversion.bits & (kZeroPad | kLeft)) == kZeroPad) {
    int64_t room = conversion.width - (field.length + field.zeros);
    if (room > 0) field.zeros += room;
  }
  return field;
}

[[gnu::always_inline]] inline void WriteDigits(const Field& field, char* out) {
  if (field.digits == 0) return;
  switch (field.letter) {
    case 'a': {
      auto value = static_cast<uint32_t>(field.magnitude);
      out[0] = static_cast<char>('A' + value / 26);
      out[1] = static_cast<char>('A' + value % 26);
      break;
    }
    case 'd':
    case 'u':
      WriteDecimal(static_cast<uint32_t>(field.magnitude), out + field.digits);
      break;
    case 'o':
      WriteBinaryBase(field.magnitude, 3, kLowerHexDigits, field.digits, out);
      break;
    case 'x':
      WriteHex(field.magnitude, kHexPairs[0], field.digits, out);
      break;
    default:
      WriteHex(field.magnitude, kHexPairs[1], field.digits, out);
      break;
  }
}

// The text of %s: its NUL-terminated length, cut to a given precision.
[[gnu::always_inline]] inline Field ConvertText(const char* text, const Conversion& conversion) {
  Field field;
  field.text = text == nullptr ? "" : text;
  if (!conversion.Has(kPrecisionGiven)) {
    field.length = static_cast<int64_t>(std::strlen(field.text));
  } else {
    field.length =
        static_cast<int64_t>(strnlen(field.text, static_cast<size_t>(conversion.precision)));
  }
  return field;
}

// The format's literal text before a conversion.
struct Literal {
  const char* bytes;
  int64_t length;
};

// Writes the literal before the field, then the field with its padding: spaces up to the width
// (before it, or after it when justifying left) and its zeros after the head. One extension of
// the output serves them all.
[[gnu::always_inline]] inline void Emit(Output& output, const Literal& literal,
                                        const Conversion& conversion, const Field& field) {
  int64_t content = field.length + field.zeros;
  int64_t spaces = std::max<int64_t>(conversion.width - content, 0);
  char* at = output.Extend(literal.length + content + spaces);
  Copy(at, literal.bytes, literal.length);
  at += literal.length;
  if (!conversion.Has(kLeft)) {
    Fill(at, ' ', spaces);
    at += spaces;
  }
  if (field.text != nullptr) {
    Copy(at, field.text, field.length);
  } else {
    if (field.insertion > 0) at[0] = field.headFirst;
    if (field.insertion > 1) at[1] = field.headSecond;
    at += field.insertion;
    Fill(at, '0', field.zeros);
    at += field.zeros;
    WriteDigits(field, at);
  }
  at += field.length - field.insertion;
  if (conversion.Has(kLeft)) Fill(at, ' ', spaces);
}

Field OneByte(const char* byte) {
  Field field;
  field.text = byte;
  field.length = *byte != '\0' ? 1 : 0;
  return field;
}

// Fetches the argument of a conversion other than a number or a text and lays it out. `byte` holds
// the conversion's letter and receives the byte of a %c; the field may point to it. (The field is
// built in place: copying it after its bytes were just stored would stall.)
template <class Arguments>
[[gnu::always_inline]] inline Field ConvertOther(Arguments& arguments, Conversion& conversion,
                                                 char& byte) {
  switch (conversion.letter) {
    case '%':
    case 'c':
      conversion.modifier = '\0';
      conversion.bits &= ~uint32_t{kZeroPad};
      if (conversion.letter == 'c') {
        byte = static_cast<char>(arguments.Int());
        Field field = OneByte(&byte);
        field.length = 1;  // a %c of 0 is one byte too
        return field;
      }
      return OneByte(&byte);
    default:
      // An unknown conversion is its letter alone; the end of the format is nothing.
      conversion.bits = (conversion.bits & ~uint32_t{kZeroPad}) | kLeft;
      conversion.width = 0;
      return OneByte(&byte);
  }
}

// Fetches the argument of one conversion, lays it out and writes it. A number is laid out and
// written with its letter known, so that the tests of the letter fold away.
template <class Arguments>
[[gnu::always_inline]] inline void Put(Output& output, const Literal& literal, Arguments& arguments,
                                       Conversion& conversion, char& byte) {
  // i is d; D, U and O are ld, lu and lo, whatever length modifier came before them.
  switch (conversion.letter) {
    case 'D':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'd':
    case 'i':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'd'));
    case 'U':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'u':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'u'));
    case 'O':
      conversion.modifier = 'l';
      [[fallthrough]];
    case 'o':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'o'));
    case 'x':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'x'));
    case 'X':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'X'));
    case 'p':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'p'));
    case 'a':
      return Emit(output, literal, conversion, ConvertNumber(arguments, conversion, 'a'));
    case 's':
      return Emit(output, literal, conversion, ConvertText(arguments.Text(), conversion));
    default:
      return Emit(output, literal, conversion, ConvertOther(arguments, conversion, byte));
  }
}

// Reads the rest of the conversion at `p` and puts it after the literal.
template <class Arguments>
[[gnu::always_inline]] inline void PutConversion(const char*& p, Output& output,
                                                 const Literal& literal, Arguments& arguments,
                                                 Conversion& conversion) {
  ParseLetter(p, conversion);
  char byte = conversion.letter;
  if (*p != '\0') ++p;
  Put(output, literal, arguments, conversion, byte);
}

template <class Arguments>
[[gnu::always_inline]] inline int32_t FormatWith(DString& target, const char* format,
                                                 Arguments& arguments) {
  if (format == nullptr) format = "";
  OutputStorage storage;
  Output output(storage);
  const char* p = format;
  for (;;) {
    const char* run = p;
    while (*p != '%' && *p != '\0') ++p;
    Literal literal{run, p - run};
    if (*p == '\0') {
      if (literal.length > 0) Copy(output.Extend(literal.length), run, literal.length);
      break;
    }
    ++p;
    Conversion conversion;
    // Flags, '*', digits and '.' all sort at or before '9'. A conversion without them, the
    // commonest kind, gets its own copy of Put, with the padding known to be none at compile time.
    if (*p <= '9') {
      ParseFieldSizes(p, arguments, conversion);
      PutConversion(p, output, literal, arguments, conversion);
    } else {
      PutConversion(p, output, literal, arguments, conversion);
    }
  }
  return output.MoveInto(target);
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
