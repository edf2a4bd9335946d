// UTF-16 text into a DString's own code page. It lives with the converters it calls, above the
// string class, so the string class itself needs nothing of the code page layer.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

// Gives `text` the content of the UTF-16 text, converted into the string's own code page
// through the global registry. A null or empty text empties the string; a negative length
// measures a NUL-terminated text. A text that cannot be converted gives "utf16 error!".
void AssignUtf16(DString& text, const char16_t* wide, int32_t length);
