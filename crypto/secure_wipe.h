// Clearing secrets: key material and plaintext working copies are overwritten before their
// memory is released or goes out of scope, in a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>
#include <cstring>

inline void SecureWipe(void* bytes, std::size_t count) {
  explicit_bzero(bytes, count);
}
