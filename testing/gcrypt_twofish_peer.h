// libgcrypt's TwoFish-256 in CBC mode, the peer the tests compare the library's cipher with; it
// lives with the test helpers so the library never links libgcrypt.
#pragma once

#include "testing/vector_file.h"

// Enciphers or deciphers whole blocks under a 32-byte key and a 16-byte vector.
Bytes GcryptTwoFishCbc(bool encrypt, const Bytes& key32, const Bytes& iv, const Bytes& data);
