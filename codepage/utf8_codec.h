// The library's own UTF-8 codec between UTF-16 units and bytes. Both directions follow the
// converters' capacity convention: `capacity` units of text plus one NUL after them; a null
// destination or a capacity of 0 asks only for the size.
//
// Encoding writes whole sequences only: a text that does not fit is cut after its last whole
// sequence and the result, the full size, exceeds the capacity. An unpaired high surrogate
// becomes '?' and the unit after it is encoded as usual; a lone low surrogate is written as its
// three-byte form (and decodes back). A size query counts four bytes for every high surrogate
// and so may answer more than a conversion then writes, never less.
//
// Decoding gives U+FFFD for every malformed part: a stray continuation byte, a lead byte
// without its continuation bytes, an overlong form, a value above U+10FFFF. Where the lead is
// wrong only the lead is consumed; a three-byte lead whose second byte is a continuation but
// whose third is not consumes both. Well-formed input, three-byte surrogate forms included,
// decodes exactly as written. The result is the number of units the text decodes to, for a size
// query and a conversion alike; a surrogate pair that does not fit is left out whole. `stored`,
// when given, receives the number of units actually written (without the NUL).
#pragma once

#include <cstdint>

// A negative length gives 0 (the caller then takes another method).
int32_t Utf8Encode(const char16_t* source, int32_t length, char* destination, int32_t capacity);
int32_t Utf8Decode(const char* source, int32_t length, char16_t* destination, int32_t capacity,
                   int32_t* stored = nullptr);
