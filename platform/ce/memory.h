// The memory status of the device's core services: eight 32-bit fields, as a 32-bit device
// reports them.
#pragma once

#include "platform/ce/types.h"

namespace ce {

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};

// Fills the record from the host's memory figures clamped to 32 bits; the profile may set the
// available virtual memory. The caller sets dwLength to the record's size first.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace ce
