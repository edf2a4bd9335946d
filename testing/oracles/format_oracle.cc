// The formatter as it was before it laid its output out in pieces, kept as the reference that the
// tests compare the current one with: it builds the output in a buffer of its own and copies it
// into the target at the end.
#include "testing/oracles/format_oracle.h"

#include <algorithm>
#include <array>
#include <bit>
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

[[gnu::always_inline]] inline void Fill(char* at, char c, int64_t n) {
  auto size = static_cast<size_t>(n);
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
  } else if (size > 0) {
    at[0] = c;
    at[size / 2] = c;
    at[size - 1] = c;
  }
}

// The output under construction.
class Output {
 public:
  // Room for `n` more bytes at the end of the output, which grows by them.
  char* Extend(int64_t n) {
    int64_t needed = length_ + n;
    if (needed > capacity_) Grow(needed);
    char* at = data_ + length_;
    length_ = needed;
    return at;
  }

  // Replaces the target's text by the output, keeping its tag and decimals.
  int32_t MoveInto(DString& target) const {
    auto length = static_cast<int32_t>(length_);
    target.Reserve(static_cast<int32_t>(length_ + kReserveStep), true);
    // The target owns the block Reserve has just sized; its text is written in place.
    char* text = const_cast<char*>(target.Text());
    Copy(text, data_, length_);
    text[length] = '\0';
    return length;
  }

 private:
  void Grow(int64_t needed) {
    if (needed > kMaxOutput) CheckAllocation(nullptr, 1, INT32_MAX);
    // Never beyond kMaxOutput, so that every longer output comes back here.
    int64_t capacity = std::min(std::max(needed, 2 * capacity_), kMaxOutput);
    auto size = static_cast<size_t>(capacity);
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    CheckAllocation(grown.get(), 1, static_cast<int32_t>(capacity));
    std::memcpy(grown.get(), data_, static_cast<size_t>(length_));
    heap_ = std::move(grown);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  char inline_[kInlineOutput];
  std::unique_ptr<char[]> heap_;
  char* data_ = inline_;
  int64_t length_ = 0;
  int64_t capacity_ = kInlineOutput;
};

// What one conversion (flags, width, precision, length, letter) asked for; reset at each '%'.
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
  char letter = '\0';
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
  constexpr int32_t kLastSafe = INT32_MAX / 10;  // below it one more digit always fits
  int32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int32_t digit = *p - '0';
    if (value < kLastSafe || (value == kLastSafe && digit <= INT32_MAX % 10)) {
      value = value * 10 + digit;
    } else {
      value = INT32_MAX;
    }
  }
  return value;
}

template <class Arguments>
[[gnu::always_inline]] inline void ParseSpecification(const char*& p, Arguments& arguments,
                                                      Conversion& conversion) {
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

// Writes the decimal digits of `value` backwards, ending just before `end`.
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
  } else if (letter == 'd' && conversion.forceSign) {
    field.headFirst = conversion.spaceForPositive ? ' ' : '+';
    field.insertion = 1;
  } else if ((letter == 'x' || letter == 'X') && conversion.alternate && sign != 0) {
    field.headFirst = '0';
    field.headSecond = letter;
    field.insertion = 2;
  }
  if (!conversion.precisionGiven) conversion.precision = 1;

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
  if (letter == 'o' && conversion.alternate && (field.digits == 0 || magnitude != 0) &&
      (!conversion.precisionGiven || conversion.precision <= field.digits)) {
    conversion.precision = field.digits + 1;
    conversion.precisionGiven = true;
  }
  if (field.digits < conversion.precision) field.zeros = conversion.precision - field.digits;
  if (conversion.zeroPad && !conversion.left) {
    int64_t room = conversion.width - (field.length + field.zeros);
    if (room > 0) field.zeros += room;
  }
  return field;
}

[[gnu::always_inline]] inline void WriteDigits(const Field& field, char* out) {
  if (field.digits == 0) return;
  switch (field.letter) {
    case 'a':
      out[0] = static_cast<char>('A' + field.magnitude / 26);
      out[1] = static_cast<char>('A' + field.magnitude % 26);
      break;
    case 'd':
    case 'u':
      WriteDecimal(static_cast<uint32_t>(field.magnitude), out + field.digits);
      break;
    case 'o':
      WriteBinaryBase(field.magnitude, 3, kLowerHexDigits, field.digits, out);
      break;
    case 'x':
      WriteBinaryBase(field.magnitude, 4, kLowerHexDigits, field.digits, out);
      break;
    default:
      WriteBinaryBase(field.magnitude, 4, kUpperHexDigits, field.digits, out);
      break;
  }
}

// The text of %s: its NUL-terminated length, cut to a given precision.
[[gnu::always_inline]] inline Field ConvertText(const char* text, const Conversion& conversion) {
  Field field;
  field.text = text == nullptr ? "" : text;
  if (!conversion.precisionGiven) {
    field.length = static_cast<int64_t>(std::strlen(field.text));
  } else {
    field.length =
        static_cast<int64_t>(strnlen(field.text, static_cast<size_t>(conversion.precision)));
  }
  return field;
}

// Writes the field with its padding: spaces up to the width (before it, or after it when
// justifying left) and its zeros after the head.
[[gnu::always_inline]] inline void Emit(Output& output, const Conversion& conversion,
                                        const Field& field) {
  int64_t content = field.length + field.zeros;
  int64_t spaces = std::max<int64_t>(conversion.width - content, 0);
  char* at = output.Extend(content + spaces);
  if (!conversion.left) {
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
  if (conversion.left) Fill(at, ' ', spaces);
}

Field OneByte(const char* byte) {
  Field field;
  field.text = byte;
  field.length = *byte != '\0' ? 1 : 0;
  return field;
}

// Fetches the argument of a conversion other than a number and lays it out. `byte` holds the
// conversion's letter and receives the byte of a %c; the field may point to it. (The field is
// built in place: copying it after its bytes were just stored would stall.)
template <class Arguments>
[[gnu::always_inline]] inline Field ConvertOther(Arguments& arguments, Conversion& conversion,
                                                 char& byte) {
  switch (conversion.letter) {
    case 's':
    case '%':
    case 'c':
      conversion.modifier = '\0';
      conversion.zeroPad = false;
      if (conversion.letter == 's') return ConvertText(arguments.Text(), conversion);
      if (conversion.letter == 'c') {
        byte = static_cast<char>(arguments.Int());
        Field field = OneByte(&byte);
        field.length = 1;  // a %c of 0 is one byte too
        return field;
      }
      return OneByte(&byte);
    default:
      // An unknown conversion is its letter alone; the end of the format is nothing.
      conversion.zeroPad = false;
      conversion.left = true;
      conversion.width = 0;
      return OneByte(&byte);
  }
}

// Fetches the argument of one conversion, lays it out and writes it. A number is laid out and
// written with its letter known, so that the tests of the letter fold away.
template <class Arguments>
[[gnu::always_inline]] inline void Put(Output& output, Arguments& arguments, Conversion& conversion,
                                       char& byte) {
  // i is d; D, U and O are ld, lu and lo, whatever length modifier came before them.
  char letter = conversion.letter;
  if (letter == 'D' || letter == 'U' || letter == 'O') conversion.modifier = 'l';
  switch (letter) {
    case 'd':
    case 'i':
    case 'D':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'd'));
    case 'u':
    case 'U':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'u'));
    case 'o':
    case 'O':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'o'));
    case 'x':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'x'));
    case 'X':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'X'));
    case 'p':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'p'));
    case 'a':
      return Emit(output, conversion, ConvertNumber(arguments, conversion, 'a'));
    default:
      return Emit(output, conversion, ConvertOther(arguments, conversion, byte));
  }
}

template <class Arguments>
int32_t FormatWith(DString& target, const char* format, Arguments& arguments) {
  if (format == nullptr) format = "";
  Output output;
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = p + 1;
      while (*next != '%' && *next != '\0') ++next;
      Copy(output.Extend(next - p), p, next - p);
      p = next;
      continue;
    }
    ++p;
    Conversion conversion;
    ParseSpecification(p, arguments, conversion);
    char byte = conversion.letter;
    if (*p != '\0') ++p;
    Put(output, arguments, conversion, byte);
  }
  return output.MoveInto(target);
}

}  // namespace

int32_t ReferenceFormatFrom(DString& target, const char* format, FormatArguments& arguments) {
  return FormatWith(target, format, arguments);
}
