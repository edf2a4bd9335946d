// The translation of errno values into the platform's error numbers; the header lists the table
// for readers of error texts.
#include "platform/ce/system_error.h"

#include <cerrno>

#include "platform/ce/last_error.h"

namespace ce {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ENOTTY:
      return kErrorInvalidFunction;
    case EINVAL:
      return kErrorInvalidParameter;
    case EINTR:
      return kErrorOperationAborted;
    case ETIMEDOUT:
      return kErrorTimeout;
    case EIO:
    case EPIPE:
      return kErrorDeviceRemoved;
    default:
      return kErrorGenFailure;
  }
}

void SetLastErrorFromErrno(int error) {
  SetLastError(ErrorFromErrno(error));
}

}  // namespace ce
