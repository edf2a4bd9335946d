// Kernel I/O control: the hardware identifier request of the device's kernel, answered from the
// simulated device (the host's machine-id unless the profile says otherwise).
#pragma once

#include "platform/ce/types.h"

namespace ce {

// The get-UUID request: no input, the identifier bytes (up to 256) as output.
inline constexpr DWORD kIoctlHalGetUuid = 0x01010034;

// TRUE when the request was served; `bytesReturned` (when given) receives the identifier's size,
// also when the output is too small (then FALSE with kErrorInsufficientBuffer).
BOOL KernelIoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                     DWORD* bytesReturned);

}  // namespace ce
