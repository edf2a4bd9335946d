// One last-error value per thread, as the platform keeps it, so that threads never see each
// other's errors.
#include "platform/ce/last_error.h"

namespace ce {
namespace {
thread_local DWORD t_lastError = kErrorSuccess;
}

DWORD GetLastError() {
  return t_lastError;
}
void SetLastError(DWORD error) {
  t_lastError = error;
}

}  // namespace ce
