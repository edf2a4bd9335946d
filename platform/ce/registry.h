// The registry calls of the device's core services over a simulated registry. It holds the keys
// the device has: HKEY_LOCAL_MACHINE\Ident with the OS version text "Desc" (a UTF-16 string
// value stored with its NUL), unless the profile says the key is missing.
#pragma once

#include <cstdint>

#include "platform/ce/types.h"

namespace ce {

using HKEY = uintptr_t;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr DWORD KEY_QUERY_VALUE = 1;
inline constexpr DWORD REG_SZ = 1;

// Error results are Windows error numbers (0 = success).
LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD options, DWORD access, HKEY* result);
// With `data` null, reports the value's size in bytes through `dataSize`; with `data`, copies the
// value when `*dataSize` is large enough, else kErrorMoreData with the size needed.
LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LONG RegCloseKey(HKEY key);

}  // namespace ce
