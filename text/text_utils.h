// Small text utilities over DString: one character of a string as a string, and values out of
// "key=value&key=value" field texts.
#pragma once

#include "strings/dstring.h"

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
