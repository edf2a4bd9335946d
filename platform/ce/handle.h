// Kernel object handles as the core services hand them out: opaque values that name an event,
// a thread or an open port until CloseHandle. Handles are never reused, so a stale one fails
// cleanly with an invalid-handle error instead of reaching another object.
#pragma once

#include <cstdint>

#include "platform/ce/types.h"

namespace ce {

using HANDLE = void*;

// What CreateFileW answers for a device it cannot open.
inline HANDLE InvalidHandleValue() {
  return reinterpret_cast<HANDLE>(~uintptr_t{0});
}

// Releases the handle; the object goes when no call is still using it. A call blocked on the
// object (a read, a write, a wait) is woken and fails.
BOOL CloseHandle(HANDLE handle);

}  // namespace ce
