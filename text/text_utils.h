// Small text utilities over DString: the elementary operations the string library builds on
// (SetEmpty, FindChar, CutAtChar, NotEquals), one character of a string as a string, and values
// out of "key=value&key=value" field texts.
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

// The character that starts at byte `index`: one byte, or for a UTF-8 string a lead byte with the
// continuation bytes after it. Empty when index < 0 or beyond the length.
DString CharAt(const DString& s, int32_t index);

// The value of the field named by `key` (for example "b=") in a text such as "a=1&b=2" or a whole
// URL: the bytes after the key up to the next "&" or the end. The first match counts that starts
// the text or follows a byte other than an ASCII letter, digit or '_' (so "a=" is not found inside
// "ba="); a key that itself starts with such another byte ("&a=", "<b>") matches anywhere.
// Empty when absent.
DString FieldValue(const DString& text, const char* key);
// As FieldValue, with `terminator` in place of "&" as the value's end.
DString FieldValueUntil(const DString& text, const char* key, const char* terminator);
