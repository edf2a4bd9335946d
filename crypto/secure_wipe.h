// Overwrites secrets (keys, schedules, digest state) with zeros in a way the compiler may not drop
// as a dead store, before their storage is released or reused.
#pragma once

#include <cstring>

inline void SecureWipe(void* at, size_t size) {
  if (at != nullptr) explicit_bzero(at, size);
}
