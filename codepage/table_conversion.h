// Conversion through a code page record's tables (a record from the registry). Both directions
// convert one byte per unit, so a size query answers length + 1 and a text longer than the
// capacity gives 0. A negative length measures a NUL-terminated source.
#pragma once

#include <cstdint>

#include "codepage/code_page_table.h"

class ByteOfUnit;

// The byte of a unit: itself below 128, else the byte of the highest matching entry among the
// record's blocks in use (so every contextual form maps back to its letter's byte), else '?'.
uint8_t TableCharToByte(const TCodePageVorel& record, char16_t unit);

// Returns the length; a NUL follows the bytes.
int32_t TableWideToByte(const TCodePageVorel& record, const char16_t* source, int32_t length,
                        char* destination, int32_t capacity);
// The same through the record's reverse lookup, built once (ByteOfUnit of the same record).
int32_t TableWideToByte(const ByteOfUnit& byteOf, const char16_t* source, int32_t length,
                        char* destination, int32_t capacity);
// Returns length + 1; a NUL follows the units. With five blocks, each Arabic base letter takes the
// contextual form its neighbouring bytes call for.
int32_t TableByteToWide(const TCodePageVorel& record, const char* source, int32_t length,
                        char16_t* destination, int32_t capacity);
