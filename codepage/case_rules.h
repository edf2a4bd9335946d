// Case mapping and letter simplification per code page, for single bytes and whole DStrings.
// Each operation takes the registry first and uses a code page's record maps when it has one;
// otherwise the built-in rules of the code page (Western for every code page without rules of its
// own). UTF-8 strings (65001) are walked character by character with rules over code points and
// may grow or shrink where a character's encoded length changes.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

class TCodePageTable;

// Kept as the library has always had them, since stored texts and search keys depend on them:
// the Western rules take 0xDE as the small and 0xFE as the capital thorn and give AE (0xC6) and
// OE (0x8C) no lower case; the Turkish rules case only the letters Turkish adds; code pages
// without rules of their own (1253 among them) take the Western rules.

// Upper or lower case of one byte: the C-locale ASCII rules, then, when `accented`, the code
// page's table (record maps ignore `accented`). For 65001 the bytes 0x80..0xFF are pieces of
// characters and stay as they are.
uint8_t ToUpperChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented);
uint8_t ToLowerChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented);
void ToUpperChar(const TCodePageTable* registry, char* c, int32_t codePage, bool accented);
void ToLowerChar(const TCodePageTable* registry, char* c, int32_t codePage, bool accented);

// The whole string in place. For UTF-8 the accented letters are always included.
void ToUpperString(const TCodePageTable* registry, DString& s, int32_t codePage, bool accented);
// With `includeFirst` false the first byte (for UTF-8 the first character) stays as it is.
void ToLowerString(const TCodePageTable* registry, DString& s, int32_t codePage, bool includeFirst,
                   bool accented);

// Accented and special letters become their ASCII base letter. The punctuation-to-space variant
// turns ' - _ into spaces and keeps every other byte; the ASCII-only variant keeps ' - _ and turns
// every upper-half byte without a base letter into '-'. For 65001 the byte operation uses the
// Western rules (stored search keys depend on them).
uint8_t SimplifyChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool asciiOnly);
void SimplifyChar(const TCodePageTable* registry, char* c, int32_t codePage, bool asciiOnly);
// The string in place; for UTF-8 the ASCII-only variant turns every other character from U+0080
// up, and each malformed sequence (overlong forms of ASCII included), into one '?'. True when a
// byte or character changed.
bool SimplifyString(const TCodePageTable* registry, DString& s, int32_t codePage, bool asciiOnly);

// Appends, for each letter of the string in order, the special letters that simplify to it (for
// instance "so" gains the sharp s, the ligature oe and o with stroke). Turkish, Hebrew and Arabic
// append nothing. True when the string is not empty afterwards.
bool AppendSpecialLetters(DString& s, int32_t codePage);
