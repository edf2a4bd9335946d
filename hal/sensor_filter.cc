// The median is picked by the ordering tests the device makes, slot 2 first, so ties and NaNs
// resolve the same way as there.
#include "hal/sensor_filter.h"

namespace {

bool Between(float low, float middle, float high) {
  return low <= middle && middle <= high;
}

bool IsMedian(float candidate, float other1, float other2) {
  return Between(other1, candidate, other2) || Between(other2, candidate, other1);
}

}  // namespace

float MedianOfThree(float value, float history[3], int32_t& index) {
  if (index < 0) {
    history[0] = history[1] = history[2] = value;
    index = 0;
  } else {
    // Compared before adding, so an index at the top of the range cannot overflow.
    index = index >= 2 ? 0 : index + 1;
  }
  history[index] = value;
  const float h0 = history[0], h1 = history[1], h2 = history[2];
  if (IsMedian(h2, h0, h1)) return h2;
  if (IsMedian(h1, h0, h2)) return h1;
  if (IsMedian(h0, h1, h2)) return h0;
  return value;
}
