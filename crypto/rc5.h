// RC5-32/r/b (32-bit words, 8-byte blocks, r rounds, a key of 0..255 bytes) in CBC mode over
// buffers in place. The machine identity code uses it with 12 rounds.
#pragma once

#include <cstdint>

#include "crypto/rc_context.h"

inline constexpr int32_t kRc5BlockSize = 8;

struct Rc5Context : RcContext {};

// See RcSetUp: with an `iv` its first 8 bytes are the chaining vector, else MD5 of the key.
void Rc5Init(Rc5Context& context, const void* key, int32_t keyLength, const void* iv,
             int32_t rounds);

// Transform `length` bytes in place; false (the data untouched) for a negative length or one that
// is not a multiple of 8, and for enciphering with an empty key. A length of 0 succeeds.
bool Rc5EncryptCbc(const Rc5Context& context, void* data, int32_t length);
bool Rc5DecryptCbc(const Rc5Context& context, void* data, int32_t length);
