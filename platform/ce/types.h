// The core services' basic types, with the widths of the 32-bit device: BOOL and LONG are 32 bits,
// WCHAR is a UTF-16 unit. Handles are opaque pointers, as on the device.
#pragma once

#include <cstdint>

namespace ce {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using WCHAR = char16_t;

inline constexpr BOOL kTrue = 1;
inline constexpr BOOL kFalse = 0;

// Error numbers the stand-in reports through GetLastError, with their device values.
inline constexpr DWORD kErrorSuccess = 0;
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNotEnoughMemory = 8;
inline constexpr DWORD kErrorGenFailure = 31;
inline constexpr DWORD kErrorNotSupported = 50;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorInsufficientBuffer = 122;
inline constexpr DWORD kErrorMoreData = 234;
inline constexpr DWORD kErrorInvalidFlags = 1004;

}  // namespace ce
