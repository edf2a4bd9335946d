// The elementary operations over DString that the string library itself builds on: an empty text
// with storage, finding and cutting at a byte, and inequality with a C text.
#pragma once

#include "strings/dstring.h"

// Gives the string a block (when it has none) and makes its text empty.
void SetEmpty(DString& s);
// Index of the first `c`, or -1. NUL finds the terminator (the length); on a string without
// storage NUL gives 0 and any other byte -1.
int32_t FindChar(const DString& s, char c);
// Ends the text at the first `c` and returns its index; -1 and no change when absent.
int32_t CutAtChar(DString& s, char c);
// True unless both are empty (a null text counts as empty) or their bytes are equal.
bool NotEquals(const DString& s, const char* text);
