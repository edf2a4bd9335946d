// 64-bit ARM: NEON (Advanced SIMD) where the kernel reports it, as it does on every processor
// Linux runs on there.
#include <sys/auxv.h>

#include "runtime/vector_units.h"

const VectorUnits& ProcessorVectorUnits() {
  constexpr unsigned long kHwcapAsimd = 1ul << 1;  // HWCAP_ASIMD of the arm64 kernel
  static const VectorUnits units{.neon = (getauxval(AT_HWCAP) & kHwcapAsimd) != 0};
  return units;
}
