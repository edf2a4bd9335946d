// Searches over plain byte ranges that the DString searches and edits share: exact search (the C
// library's memmem and strstr) and search with the range's bytes upper-cased by the ASCII rules.
#pragma once

#include <cstddef>
#include <string_view>

// ASCII upper case, whatever the host's locale.
unsigned char AsciiUpper(unsigned char c);
unsigned char AsciiLower(unsigned char c);

// The first p >= from at which `needle` occurs in `text`, or npos. An empty needle is found at
// `from` when from <= text.size().
size_t FindInBytes(std::string_view text, size_t from, std::string_view needle);

// As FindInBytes over a NUL-terminated text, which is searched without being measured first (a
// needle holding a NUL ends there). `from` must not lie beyond the text's end.
size_t FindInText(const char* text, size_t from, std::string_view needle);

// As FindInBytes, with every byte of `text` upper-cased (ASCII) before it is compared; the needle
// is compared as it is, so a needle holding a lower-case letter is never found.
size_t FindUpperCased(std::string_view text, size_t from, std::string_view needle);
