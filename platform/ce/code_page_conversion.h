// The system's code page converter, as the device's core services offer it, over the host's
// iconv. With flags 0 it converts character by character: a character the target cannot hold
// becomes the default character ('?') when encoding, a byte sequence the code page does not
// define becomes U+FFFD when decoding, and the rest of the text converts normally.
//
// Identifier 0 reads as 1252. The UTF-16 and UTF-32 identifiers (1200, 1201, 12000, 12001) are
// refused, as is any number without a host converter: 0 with kErrorInvalidParameter. The bytes
// 0x80..0x9F that the Windows ANSI code pages (874, 1250..1258) leave undefined stand for the C1
// controls of the same value, both ways, as on Windows (in 1252: 0x81, 0x8D, 0x8F, 0x90, 0x9D).
// Encoding into 1256 takes Arabic presentation forms back to their base letters first.
// Single-byte code pages convert through tables built from iconv on first use.
// When the host cannot open its converter, every byte decodes as U+FFFD and every character
// encodes as the default character.
#pragma once

#include <cstdint>

#include "platform/ce/types.h"

namespace ce {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
// Decoding fails at an undefined or incomplete sequence instead of replacing it.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
inline constexpr DWORD kErrorNoUnicodeTranslation = 1113;

// UTF-16 to bytes. `length` -1 measures a NUL-terminated source and converts (and counts) its
// NUL. A `destinationSize` of 0 returns the bytes needed; a destination too small returns 0 with
// kErrorInsufficientBuffer. `defaultChar` (its first byte) replaces what cannot be encoded, '?'
// when null; `usedDefaultChar` tells whether it was used. For UTF-8 both must be null, and a lone
// surrogate becomes U+FFFD. Returns the bytes written, or 0 on failure (last error set).
int32_t WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int32_t length,
                            char* destination, int32_t destinationSize, const char* defaultChar,
                            BOOL* usedDefaultChar);

// Bytes to UTF-16, with the same length, size and failure rules. Returns the units written. With
// MB_ERR_INVALID_CHARS (the only flag it takes) a text holding a sequence the code page does not
// define, or ending inside one, fails with kErrorNoUnicodeTranslation.
int32_t MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int32_t length,
                            WCHAR* destination, int32_t destinationSize);

// True when the converter knows the code page (0 included, as 1252).
BOOL IsValidCodePage(UINT codePage);

// What the converter tells about a code page: the longest byte sequence of a character and the
// default character. Lead byte ranges are not reported (all zero).
struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[2];
  BYTE LeadByte[12];
};
// False with kErrorInvalidParameter for a code page the converter does not know.
BOOL GetCPInfo(UINT codePage, CPINFO* info);

}  // namespace ce
