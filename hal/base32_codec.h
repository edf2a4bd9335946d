// The base-32 group codec of identity codes: every five hexadecimal digits (20 bits) become four
// characters of an alphabet without the easily confused 0, 1, L and O (W, X, Y and Z stand in for
// them), most significant first. Reading accepts either form of those four and any letter case.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

// The alphabet character of a digit value; values outside 0..31 count by their low five bits.
char Base32Digit(int32_t value);
// The digit value 0..31 of a character, -1 for a character outside the alphabet and its plain
// forms.
int32_t Base32Value(char c);

// The value of a text of up to four characters read most significant first; -1 when a character
// is invalid, 0 for a text longer than four.
int32_t GroupValue(const char* text);
// The five hexadecimal digits of a group of exactly four valid characters into `hex`; false
// otherwise (then `hex` is unchanged).
bool GroupToHex(const char* group, DString& hex);

// The upper-case hexadecimal text of `length` bytes (-1: the NUL-terminated text at `bytes`), as
// EncodeGroups writes it, into `code`. Always true; no bytes leave `code` as it was.
bool BytesToCode(const void* bytes, DString& code, int32_t length);
// Encodes a hexadecimal text, padded with "00" to a multiple of five digits, as 4/5 as many
// characters. An empty text leaves `code` as it was.
void EncodeGroups(const DString& hex, DString& code);
// Decodes a code of whole four-character groups into five hexadecimal digits a group; false (and
// `hex` empty) for an empty code, a partial group or a character outside the alphabet.
bool DecodeGroups(const DString& code, DString& hex);
// Decodes `code` to bytes written into `out` (as a byte buffer, with a 0 after them) and returns
// their number without trailing zero bytes, which the padding of the encoding adds: real trailing
// zero bytes are dropped as well. 0 when the code does not decode. A decoded text of odd length
// loses a leading '0' digit, or else its last digit forms a byte of its own.
int32_t CodeToBytes(const char* code, DString& out);
