// The integer grammar, digit by digit: no locale, no base prefixes, no white space.
#include "runtime/decimal_integer.h"

#include <limits>

std::optional<long long> ParseInt(std::string_view text) {
  using Limits = std::numeric_limits<long long>;
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number, whose range is the larger one.
  long long value = 0;
  bool beyond = false;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    beyond = beyond || value < (Limits::min() + digit) / 10;
    if (!beyond) value = value * 10 - digit;
  }
  if (beyond) return negative ? Limits::min() : Limits::max();
  if (negative) return value;
  return value == Limits::min() ? Limits::max() : -value;
}
