// The calling thread's last error, as the platform keeps it: every stand-in call that fails sets
// it, and callers read it after a FALSE or error result.
#pragma once

#include "platform/ce/types.h"

namespace ce {

DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace ce
