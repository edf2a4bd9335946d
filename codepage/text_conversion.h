// The library's converters between UTF-16 text and bytes of a code page. Each tries its methods
// in order and takes the first nonzero result: the code page's record in the registry, the
// library's UTF-8 codec (65001 only), the system converter, and a last-resort copy that runs only
// for a code page the system does not know.
//
// Capacity convention: a destination of capacity n has room for n units of text plus a NUL
// after them. A null destination or a capacity of 0 asks for the size the caller must provide.
// Results are counts; 0 means the method cannot convert. Lengths count source units; a negative
// length means a NUL-terminated source where the method supports it.
#pragma once

#include <cstdint>

#include "codepage/code_page_table.h"

// An empty source with a destination gives an empty text and 1.
int32_t WideToMultiByte(const TCodePageTable* registry, uint32_t codePage, const char16_t* source,
                        int32_t length, char* destination, int32_t capacity);
// With a destination, a length of 0 or below gives an empty text and 1 (callers pass lengths).
// UTF-8 text is shaped as Arabic after decoding: presentation forms back to base letters, then
// contextual forms, over the units written.
int32_t MultiByteToWide(const TCodePageTable* registry, uint32_t codePage, const char* source,
                        int32_t length, char16_t* destination, int32_t capacity);

// One UTF-16 unit to one byte: through the code page's record when it has one and the unit is
// not ASCII ('?' when the record has no byte for it), else the unit itself, unchanged.
int32_t WideCharToByte(const TCodePageTable* registry, char16_t character, uint32_t codePage);
// The same over the global registry; a code page below 1 means the default code page.
int32_t WideCharToByte(char16_t character, int32_t codePage);

// The system converter's methods: its result; with a destination, a NUL after what it wrote.
int32_t SystemWideToByte(uint32_t codePage, const char16_t* source, int32_t length,
                         char* destination, int32_t capacity);
int32_t SystemByteToWide(uint32_t codePage, const char* source, int32_t length,
                         char16_t* destination, int32_t capacity);

// The last resort: one byte per unit, '?' for a unit above U+00FF, and back each byte as the unit
// of the same value. A size query answers length + 1, a text longer than the capacity gives 0,
// otherwise the result is length + 1 with a NUL after the text.
int32_t FallbackWideToByte(const char16_t* source, int32_t length, char* destination,
                           int32_t capacity);
int32_t FallbackByteToWide(const char* source, int32_t length, char16_t* destination,
                           int32_t capacity);
