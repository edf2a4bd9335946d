// A processor family without a vector back-end here: every unit reads as absent.
#include "runtime/vector_units.h"

const VectorUnits& ProcessorVectorUnits() {
  static const VectorUnits units;
  return units;
}
