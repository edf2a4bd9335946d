// DString numbers and tokens: signed decimal integers of every width, doubles with the string's
// own number of cut (not rounded) decimals, the matching parsers, and stream-like extraction of
// space-separated tokens. One decimal reader serves every integer parse, saturating at the range
// of its result, so no text can overflow it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "strings/dstring.h"
#include "strings/dstring_basics.h"

namespace {

bool IsSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* SkipSpace(const char* p) {
  while (IsSpaceByte(*p)) ++p;
  return p;
}

// White space, an optional sign, decimal digits to the first other byte, clamped to [lo, hi].
int64_t ReadDecimal(const char* p, int64_t lo, int64_t hi) {
  p = SkipSpace(p);
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Accumulated toward the sign's side, so the most negative value is reached without overflow.
  int64_t value = 0;
  for (; IsDigitChar(*p); ++p) {
    int digit = *p - '0';
    if (negative) {
      value = value < (lo + digit) / 10 ? lo : value * 10 - digit;
    } else {
      value = value > (hi - digit) / 10 ? hi : value * 10 + digit;
    }
  }
  return value;
}

// The integer part of a non-negative finite double, or "inf"/"nan", as AppendInt writes it.
void AppendWholePart(DString& out, double x) {
  if (std::isnan(x)) {
    out.AppendText("nan");
  } else if (std::isinf(x)) {
    out.AppendText("inf");
  } else if (x < 2147483648.0) {
    out.AppendInt(static_cast<int32_t>(x));
  } else {
    // Every double of this size is an integer that "%.0f" writes exactly.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::trunc(x));
    out.AppendText(digits);
  }
}

// Removes the text up to the space at `space` and that one space; with no space, or a leading
// one, the whole text goes.
void DropFirstToken(DString& text, int32_t space) {
  if (space > 0) {
    text.AssignText(text.Text() + space + 1);
  } else {
    text.Empty();
  }
}

// The next token read by ToDouble or ToInt and cut to `Number` as a cast cuts it.
template <typename Number>
DString& ExtractNumber(DString& text, Number& value) {
  DString token;
  text.ExtractToken(token);
  if constexpr (std::is_floating_point_v<Number>) {
    value = static_cast<Number>(token.ToDouble());
  } else {
    value = static_cast<Number>(token.ToInt());
  }
  return text;
}

}  // namespace

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return IsDigitChar(upper) || (upper >= 'A' && upper <= 'F');
}

DString& DString::AppendInt(uint32_t value) {
  return AppendInt(static_cast<int32_t>(value));
}
DString& DString::AppendInt(int16_t value) {
  return AppendInt(static_cast<int32_t>(value));
}
DString& DString::AppendInt(uint8_t value) {
  return AppendInt(static_cast<int32_t>(value));
}

void DString::AssignInt(int32_t value) {
  AssignText("");
  AppendInt(value);
}

void DString::SetInt(int32_t value) {
  Reserve(10, true);
  *data_ = '\0';
  AppendInt(value);
}

void DString::AppendInt64(int64_t value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  *end = '\0';
  DString text(digits);
  AppendString(text);
}

DString& DString::AppendDouble(double x) {
  DString text;
  if (x < 0) {
    text.AppendText("-");
    x = -x;
  }
  AppendWholePart(text, x);
  int32_t decimals = Decimals();
  if (decimals < 0) decimals = 1;
  if (decimals > 0 && std::isfinite(x)) {
    double fraction = x - std::trunc(x);
    text.AppendText(".");
    for (int32_t i = 0; i < decimals; ++i) {
      fraction *= 10.0;
      // The fraction stays in [0, 1), so each step gives one digit 0..9.
      int digit = static_cast<int>(fraction);
      text.AppendChar(static_cast<char>('0' + digit));
      fraction -= digit;
    }
  }
  AppendString(text);
  return *this;
}

DString& DString::AppendFloat(float x) {
  return AppendDouble(static_cast<double>(x));
}

void DString::SetDoubleDigits(double x, int32_t digits) {
  DString text;
  if (x <= -1.0) text.AppendText("-");
  AppendWholePart(text, std::fabs(x));
  int32_t fractional = std::clamp(digits - text.Length(), 0, int32_t{INT16_MAX});
  text.Empty();
  text.SetDecimals(fractional);
  text.AppendDouble(x);
  Assign(text);
}

void DString::SetDouble(double x) {
  SetDoubleDigits(x, 10);
  if (std::strchr(Text(), '.') == nullptr) return;
  int32_t length = Length();
  while (length > 0 && data_[length - 1] == '0') data_[--length] = '\0';
  if (length > 0 && data_[length - 1] == '.') data_[--length] = '\0';
}

int32_t DString::ToInt() const {
  const char* text = Text();
  if (text[0] == '0' && text[1] == 'x') {
    // The hexadecimal scan: white space, an optional sign, digits of either case.
    const char* p = SkipSpace(text + 2);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    for (; IsHexDigit(*p); ++p) value = (value << 4) | static_cast<uint32_t>(HexCharValue(*p));
    return static_cast<int32_t>(negative ? 0u - value : value);
  }
  return static_cast<int32_t>(ReadDecimal(text, INT32_MIN, INT32_MAX));
}

int64_t DString::ToInt64() const {
  return ReadDecimal(Text(), std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max());
}

double DString::ToDouble(bool allowComma) const {
  return IsEmpty() ? 0.0 : ParseDouble(Text(), allowComma);
}

double ParseDouble(const char* text, bool allowComma) {
  const char* p = SkipSpace(text);
  bool negative = *p == '-';
  if (negative) ++p;
  // The integer part by the integer rules, gathered as a double so that no length overflows it.
  const char* digits = SkipSpace(p);
  bool negativeWhole = *digits == '-';
  if (*digits == '-' || *digits == '+') ++digits;
  double whole = 0.0;
  for (; IsDigitChar(*digits); ++digits) whole = whole * 10.0 + (*digits - '0');
  if (negativeWhole) whole = -whole;

  const char* separator = std::strchr(p, '.');
  if (allowComma) {
    const char* comma = std::strchr(p, ',');
    if (comma != nullptr && (separator == nullptr || comma < separator)) separator = comma;
  }
  double value = whole;
  if (separator != nullptr) {
    // Beyond 300 digits the accumulator and the power of ten would overflow to inf / inf = NaN;
    // later digits cannot change the result anyway.
    constexpr int kMaxFractionDigits = 300;
    double fraction = 0.0;
    int count = 0;
    for (const char* q = separator + 1; IsDigitChar(*q) && count < kMaxFractionDigits; ++q) {
      fraction = fraction * 10.0 + (*q - '0');
      ++count;
    }
    value = whole + fraction / std::pow(10.0, count);
  }
  return negative ? -value : value;
}

bool DString::IsDigits() const {
  for (const char* p = Text(); *p != '\0'; ++p) {
    if (!IsDigitChar(*p)) return false;
  }
  return true;
}

bool DString::IsHex() const {
  for (const char* p = Text(); *p != '\0'; ++p) {
    if (!IsHexDigit(*p)) return false;
  }
  return true;
}

void DString::ExtractToken(DString& token) {
  if (*At(0) == '\0') return;
  int32_t space = FindChar(*this, ' ');
  if (space >= 0) data_[space] = '\0';
  token.Assign(*this);
  DropFirstToken(*this, space);
}

DString& DString::operator>>(double& value) {
  return ExtractNumber(*this, value);
}

DString& DString::operator>>(float& value) {
  return ExtractNumber(*this, value);
}

DString& DString::operator>>(int32_t& value) {
  return ExtractNumber(*this, value);
}

DString& DString::operator>>(uint32_t& value) {
  return ExtractNumber(*this, value);
}

DString& DString::operator>>(int16_t& value) {
  return ExtractNumber(*this, value);
}

DString& DString::operator>>(bool& value) {
  int32_t space = FindChar(*this, ' ');
  value = ToInt() != 0;
  DropFirstToken(*this, space);
  return *this;
}

void DString::ExtractAll(DString& out) {
  if (&out == this) return;
  out.Assign(*this);
  *At(0) = '\0';
}

void DString::ExtractChar(char& out) {
  out = *At(0);
  Empty();
}
