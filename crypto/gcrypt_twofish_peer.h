// libgcrypt's TwoFish-256 in CBC mode, the peer the tests compare the library's cipher with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Enciphers or deciphers whole blocks under a 32-byte key and a 16-byte vector.
Bytes GcryptTwoFishCbc(bool encrypt, const Bytes& key32, const Bytes& iv, const Bytes& data);

// Upper- or lower-case hexadecimal to bytes, and bytes to upper-case hexadecimal.
Bytes FromHexText(const std::string& hex);
std::string ToHexText(const Bytes& bytes);
