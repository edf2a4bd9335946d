// The vector units this processor offers the kernels that have a back-end for them, asked once
// of the processor (x86-64) or of the kernel (ARM, where NEON is optional on 32 bits). One file
// per processor family answers; on any other every unit reads as absent.
#pragma once

struct VectorUnits {
  bool sse2 = false;
  bool avx2 = false;  // with the POPCNT that comes with it
  bool neon = false;
};

const VectorUnits& ProcessorVectorUnits();
