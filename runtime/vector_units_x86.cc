// x86-64: SSE2 on every such processor, AVX2 (and POPCNT) where the processor says so.
#include "runtime/vector_units.h"

const VectorUnits& ProcessorVectorUnits() {
  static const VectorUnits units = [] {
    __builtin_cpu_init();
    return VectorUnits{.sse2 = true,
                       .avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")};
  }();
  return units;
}
