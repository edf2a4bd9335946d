// The one translation from the host's errno values to the Windows error numbers the core
// services report, so texts that carry a last error ("lasterror= N") read the same everywhere.
//
//   0                         -> 0     success
//   ENOENT, ENXIO, ENODEV     -> 2     file not found (no such port)
//   ENOTDIR                   -> 3     path not found
//   EACCES, EPERM, EBUSY      -> 5     access denied (also: port in use)
//   EBADF                     -> 6     invalid handle
//   ENOMEM                    -> 8     not enough memory
//   ENOTTY                    -> 1     invalid function (not a serial device)
//   EINVAL                    -> 87    invalid parameter
//   EINTR                     -> 995   operation aborted
//   ETIMEDOUT                 -> 1460  time-out
//   EIO, EPIPE                -> 1617  device removed (hang-up, unplugged)
//   anything else             -> 31    general failure
#pragma once

#include "platform/ce/types.h"

namespace ce {

inline constexpr DWORD kErrorInvalidFunction = 1;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorOperationAborted = 995;
inline constexpr DWORD kErrorTimeout = 1460;
inline constexpr DWORD kErrorDeviceRemoved = 1617;

DWORD ErrorFromErrno(int error);

// Sets the calling thread's last error from `error` (an errno value).
void SetLastErrorFromErrno(int error);

}  // namespace ce
