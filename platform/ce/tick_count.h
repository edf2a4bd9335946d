// The system tick count: milliseconds since an arbitrary start, wrapping at 32 bits as the
// device's counter does.
#pragma once

#include "platform/ce/types.h"

namespace ce {

// The monotonic clock in milliseconds, or the test clock while a test has installed one; 0 when
// the host refuses to read its clock (which it does only when a test makes it).
DWORD GetTickCount();

}  // namespace ce
