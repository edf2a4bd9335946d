// The one grammar of every integer the library and its tools read from a person: an optional sign
// and decimal digits. Kept in one place so a profile value and a command argument mean the same
// number, whatever other parsers (strtol's bases and spaces, from_chars without '+') would say.
#pragma once

#include <optional>
#include <string_view>

// `text` as an optional sign and decimal digits, leading zeros included ("050" is 50); nothing for
// anything else (hexadecimal, spaces, exponents, a sign alone). A number beyond 64 bits gives the
// nearest of them, which any range check then refuses.
std::optional<long long> ParseInt(std::string_view text);
