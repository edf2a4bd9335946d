// How the library and its tools quote outside text in a message: control characters escaped, so
// that a message stays one line and is safe on a terminal, and a long text cut to its start at a
// whole UTF-8 character, so that a value of any size gives a short message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kQuotedBytes = 40;

// `text` with line feed, carriage return and tab as \n, \r, \t and every other control byte (DEL
// included) as \xhh.
std::string EscapedControls(std::string_view text);

// At most the first `limit` bytes of `text`, never ending inside a UTF-8 character, escaped, and
// "..." after them when the text was cut.
std::string Quoted(std::string_view text, size_t limit = kQuotedBytes);
