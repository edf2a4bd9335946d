// 32-bit ARM: NEON where the kernel reports it (it is optional on ARMv7).
#include <sys/auxv.h>

#include "runtime/vector_units.h"

const VectorUnits& ProcessorVectorUnits() {
  constexpr unsigned long kHwcapNeon = 1ul << 12;  // HWCAP_NEON of the ARM kernel
  static const VectorUnits units{.neon = (getauxval(AT_HWCAP) & kHwcapNeon) != 0};
  return units;
}
