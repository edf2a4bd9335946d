// Decoding bytes through a table of the character of each of the 256 bytes, for every
// single-byte code page, whoever holds the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using ByteCharacters = std::array<char16_t, 256>;

// Writes the character of each of the `length` bytes. Out of line, so that every caller runs the
// one loop the compiler made for a table that may alias the destination: scalar stores, which
// here beat the vector assembly it chooses where it can see the table is apart.
void DecodeThroughByteTable(const ByteCharacters& characterOf, const uint8_t* bytes, size_t length,
                            char16_t* destination);
