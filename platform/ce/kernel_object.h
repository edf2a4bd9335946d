// The stand-in's side of handles: every kernel object derives from KernelObject and lives in one
// table, shared by the calls that use it, so closing a handle while another thread still blocks
// on its object is safe.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/ce/handle.h"

namespace ce {

inline constexpr DWORD kWaitObject0 = 0;
inline constexpr DWORD kWaitTimeout = 258;
inline constexpr DWORD kWaitFailed = 0xFFFFFFFF;
inline constexpr DWORD kInfinite = 0xFFFFFFFF;

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The handle was closed: wake whatever blocks on the object.
  virtual void Closed() {}
  // Waits until the object is signalled (kWaitObject0) or `milliseconds` pass (kWaitTimeout);
  // objects that cannot be waited on fail.
  virtual DWORD Wait(DWORD milliseconds);
};

HANDLE RegisterObject(std::shared_ptr<KernelObject> object);

// How many handles are open, so a test can tell that a failed call left none behind.
size_t OpenHandleCount();

// The object behind `handle` when it is open and of type T, else null.
std::shared_ptr<KernelObject> FindObject(HANDLE handle);
template <class T>
std::shared_ptr<T> FindObjectAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}

}  // namespace ce
