// Format's parser, field layout and digit writers. The output is built apart, in a buffer of the
// formatter's own, and copied into the target at the end: an argument may point into the target's
// text, which must stay in place until every argument has been read.
#include "text/format.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/fatal_report.h"

namespace {

// The device's reserve rule: the format's length plus this, raised to the bytes needed plus this
// whenever an append reaches the reserved size.
constexpr int64_t kReserveStep = 20;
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
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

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

// The output under construction, with the reserved size the device would have reached.
class Output {
 public:
  explicit Output(int64_t formatLength) { Raise(formatLength + kReserveStep); }

  // Room for `n` more bytes at the end of the output, which grows by them.
  char* Extend(int64_t n) {
    int64_t needed = length_ + n;
    if (needed >= reserved_) Raise(needed + kReserveStep);
    if (needed > capacity_) Grow(needed);
    char* at = data_ + length_;
    length_ = needed;
    return at;
  }

  // Replaces the target's text by the output, keeping its tag and decimals.
  int32_t MoveInto(DString& target) const {
    auto length = static_cast<int32_t>(length_);
    target.Reserve(static_cast<int32_t>(reserved_), true);
    char* text = target.GetBuffer(length);
    std::memcpy(text, data_, static_cast<size_t>(length));
    text[length] = '\0';
    return length;
  }

 private:
  void Raise(int64_t reserved) {
    // The reserved size is a DString capacity: beyond it no string can hold the output.
    if (reserved > INT32_MAX) CheckAllocation(nullptr, 1, INT32_MAX);
    reserved_ = reserved;
  }

  void Grow(int64_t needed) {
    int64_t capacity = std::min<int64_t>(std::max(needed, 2 * capacity_), INT32_MAX);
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
  int64_t reserved_ = 0;
};

// What one conversion specification asked for; reset at each '%'.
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

// The converted text of one conversion, and the zeros that go in after its first `insertion`
// bytes (the sign or the 0x prefix).
struct Field {
  const char* text = nullptr;
  int64_t length = 0;
  int64_t insertion = 0;
  int64_t zeros = 0;
};

bool ApplyFlag(char c, Conversion& conversion) {
  switch (c) {
    case '0': conversion.zeroPad = true; return true;
    case '-': conversion.left = true; return true;
    case '+':
      conversion.forceSign = true;
      conversion.spaceForPositive = false;
      return true;
    case ' ': conversion.forceSign = true; return true;
    case '#': conversion.alternate = true; return true;
    case '\'': return true;
    default: return false;
  }
}

// A run of decimal digits, saturating at INT32_MAX.
int32_t ParseCount(const char*& p) {
  int32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int32_t digit = *p - '0';
    value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
  }
  return value;
}

template <class Arguments>
void ParseSpecification(const char*& p, Arguments& arguments, Conversion& conversion) {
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
  switch (conversion.letter) {
    case 'i': conversion.letter = 'd'; break;
    case 'D': conversion.letter = 'd'; conversion.modifier = 'l'; break;
    case 'U': conversion.letter = 'u'; conversion.modifier = 'l'; break;
    case 'O': conversion.letter = 'o'; conversion.modifier = 'l'; break;
    default: break;
  }
}

int32_t DecimalDigitCount(uint32_t value) {
  int32_t count = 1;
  for (; value >= 100; value /= 100) count += 2;
  return value >= 10 ? count + 1 : count;
}

// Writes the decimal digits of `value` at `out`; returns their number.
int32_t WriteDecimal(uint32_t value, char* out) {
  int32_t count = DecimalDigitCount(value);
  char* at = out + count;
  while (value >= 100) {
    auto pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    *--at = kDigitPairs[pair + 1];
    *--at = kDigitPairs[pair];
  }
  if (value >= 10) {
    auto pair = static_cast<size_t>(value) * 2;
    *--at = kDigitPairs[pair + 1];
    *--at = kDigitPairs[pair];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return count;
}

// Writes `value` in base 2^shift with at least `minDigits` digits at `out`; returns their number.
int32_t WriteBinaryBase(uint64_t value, int shift, int32_t minDigits, const char* alphabet,
                        char* out) {
  int32_t count = 1;
  for (uint64_t rest = value >> shift; rest != 0; rest >>= shift) ++count;
  count = std::max(count, minDigits);
  uint64_t mask = (uint64_t{1} << shift) - 1;
  for (int32_t i = count - 1; i >= 0; --i) {
    out[i] = alphabet[value & mask];
    value >>= shift;
  }
  return count;
}

// Converts the numeric argument of d o u x X p a into `work` (room for a prefix and 22 digits).
template <class Arguments>
Field ConvertNumber(Arguments& arguments, Conversion& conversion, char* work) {
  char letter = conversion.letter;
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
  field.text = work;
  if (letter == 'd' && conversion.forceSign && sign >= 0) {
    work[field.length++] = conversion.spaceForPositive ? ' ' : '+';
  } else if ((letter == 'x' || letter == 'X') && conversion.alternate && sign != 0) {
    work[field.length++] = '0';
    work[field.length++] = letter;
  }
  field.insertion = field.length;
  if (!conversion.precisionGiven) conversion.precision = 1;

  if (conversion.precision != 0 || sign != 0) {
    char* digits = work + field.length;
    switch (letter) {
      case 'a':
        digits[0] = static_cast<char>('A' + magnitude / 26);
        digits[1] = static_cast<char>('A' + magnitude % 26);
        field.length += 2;
        break;
      case 'd':
        if (sign < 0) {
          *digits++ = '-';
          ++field.length;
          ++field.insertion;
        }
        field.length += WriteDecimal(static_cast<uint32_t>(magnitude), digits);
        break;
      case 'u': field.length += WriteDecimal(static_cast<uint32_t>(magnitude), digits); break;
      case 'o': field.length += WriteBinaryBase(magnitude, 3, 1, kLowerHex, digits); break;
      case 'x': field.length += WriteBinaryBase(magnitude, 4, 1, kLowerHex, digits); break;
      case 'X': field.length += WriteBinaryBase(magnitude, 4, 1, kUpperHex, digits); break;
      default:  // 'p'
        field.length += WriteBinaryBase(magnitude, 4, kPointerDigits, kUpperHex, digits);
        break;
    }
  }

  int64_t digitCount = field.length - field.insertion;
  if (letter == 'o' && conversion.alternate &&
      (digitCount == 0 || work[field.insertion] != '0') &&
      (!conversion.precisionGiven || conversion.precision <= digitCount)) {
    conversion.precision = static_cast<int32_t>(digitCount + 1);
    conversion.precisionGiven = true;
  }
  if (digitCount < conversion.precision) field.zeros = conversion.precision - digitCount;
  if (conversion.zeroPad && !conversion.left) {
    int64_t room = conversion.width - (field.length + field.zeros);
    if (room > 0) field.zeros += room;
  }
  return field;
}

// The text of %s: its NUL-terminated length, cut to a given precision.
Field ConvertText(const char* text, const Conversion& conversion) {
  Field field;
  field.text = text == nullptr ? "" : text;
  if (!conversion.precisionGiven) {
    field.length = static_cast<int64_t>(std::strlen(field.text));
  } else {
    field.length = static_cast<int64_t>(
        strnlen(field.text, static_cast<size_t>(conversion.precision)));
  }
  return field;
}

void Fill(char* at, char c, int64_t n) { std::memset(at, c, static_cast<size_t>(n)); }
void Copy(char* at, const char* from, int64_t n) {
  std::memcpy(at, from, static_cast<size_t>(n));
}

// Writes the field with its padding: spaces up to the width (before it, or after it when
// justifying left) and its zeros after the sign or prefix.
void Emit(Output& output, const Conversion& conversion, const Field& field) {
  int64_t content = field.length + field.zeros;
  int64_t spaces = std::max<int64_t>(conversion.width - content, 0);
  char* at = output.Extend(content + spaces);
  if (!conversion.left) {
    Fill(at, ' ', spaces);
    at += spaces;
  }
  int64_t head = field.zeros > 0 ? field.insertion : field.length;
  Copy(at, field.text, head);
  at += head;
  if (field.zeros > 0) {
    Fill(at, '0', field.zeros);
    at += field.zeros;
    Copy(at, field.text + head, field.length - head);
    at += field.length - head;
  }
  if (conversion.left) Fill(at, ' ', spaces);
}

template <class Arguments>
int32_t FormatWith(DString& target, const char* format, Arguments& arguments) {
  if (format == nullptr) format = "";
  auto formatLength = static_cast<int64_t>(std::strlen(format));
  const char* end = format + formatLength;
  Output output(formatLength);
  const char* p = format;
  while (p < end) {
    if (*p != '%') {
      const void* found = std::memchr(p + 1, '%', static_cast<size_t>(end - p - 1));
      const char* next = found != nullptr ? static_cast<const char*>(found) : end;
      Copy(output.Extend(next - p), p, next - p);
      p = next;
      continue;
    }
    ++p;
    Conversion conversion;
    ParseSpecification(p, arguments, conversion);
    char work[32];
    char byte = conversion.letter;
    Field field;
    switch (conversion.letter) {
      case '%':
      case 'c':
      case 's':
        conversion.modifier = '\0';
        conversion.zeroPad = false;
        if (conversion.letter == 's') {
          field = ConvertText(arguments.Text(), conversion);
        } else {
          if (conversion.letter == 'c') byte = static_cast<char>(arguments.Int());
          field.text = &byte;
          field.length = 1;
        }
        break;
      case 'd':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p':
      case 'a':
        field = ConvertNumber(arguments, conversion, work);
        break;
      default:
        // An unknown conversion is its letter alone; the end of the format is nothing.
        conversion.zeroPad = false;
        conversion.left = true;
        conversion.width = 0;
        field.text = &byte;
        field.length = byte != '\0' ? 1 : 0;
        break;
    }
    if (*p != '\0') ++p;
    Emit(output, conversion, field);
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
