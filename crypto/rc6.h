// RC6-32/r/b (32-bit words, 16-byte blocks, r rounds, a key of 0..255 bytes) in CBC mode over
// buffers in place, with the same conventions as RC5.
#pragma once

#include <cstdint>

#include "crypto/rc_context.h"

inline constexpr int32_t kRc6BlockSize = 16;

struct Rc6Context : RcContext {};

// See RcSetUp: with an `iv` its 16 bytes are the chaining vector, else MD5 of the key.
void Rc6Init(Rc6Context& context, const void* key, int32_t keyLength, const void* iv,
             int32_t rounds);

// Transform `length` bytes in place; false (the data untouched) for a negative length or one that
// is not a multiple of 16, and for enciphering with an empty key. A length of 0 succeeds.
bool Rc6EncryptCbc(const Rc6Context& context, void* data, int32_t length);
bool Rc6DecryptCbc(const Rc6Context& context, void* data, int32_t length);
