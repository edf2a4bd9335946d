// Random bytes and random hexadecimal digits as DString text, drawn from the library's one random
// source (ce::DrawRandom): the system's random source, or a seeded generator a test installed.
#pragma once

#include "strings/dstring.h"

// The text becomes n bytes, byte i the low 8 bits of the i-th draw, followed by a NUL; a zero byte
// drawn makes the text read shorter than n. A negative n gives the empty text.
void RandomBytes(DString& s, int32_t n);
// As RandomBytes, each byte an upper-case hexadecimal digit of the low 4 bits of its draw.
void RandomHex(DString& s, int32_t n);
