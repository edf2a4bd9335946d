// The running median of three readings that smooths a sensor's samples: the caller keeps the
// three-slot history and the slot index between calls, so one routine serves any number of
// filters.
#pragma once

#include <cstdint>

// Stores `value` in the next slot of `history` and returns the median of the three slots (the
// value itself when no slot is between the other two, as with a NaN). A negative `index` marks a
// fresh filter: every slot takes the value and the index becomes 0. Any index past the last slot
// wraps to 0.
float MedianOfThree(float value, float history[3], int32_t& index);
