// Tests of the median-of-three sensor filter, against sorting over every small triple.
#include "hal/sensor_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

TEST(MedianOfThree, FreshFilterThenRunningMedian) {
  float history[3] = {};
  // The slots run 5,5,5, then 5,1,5, then 5,1,9, and the fourth call wraps round to give 7,1,9,
  // whose median is 7.
  int32_t index = -1;
  EXPECT_EQ(MedianOfThree(5, history, index), 5);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(MedianOfThree(1, history, index), 5);
  EXPECT_EQ(MedianOfThree(9, history, index), 5);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(MedianOfThree(7, history, index), 7);  // replaces the 5 in slot 0
  EXPECT_EQ(index, 0);
}

// Every ordering of every triple over a small domain (ties included) against sorting.
TEST(MedianOfThree, AgreesWithSortingOverEveryTripleOfASmallDomain) {
  // The two zeros compare equal, so the check holds whichever of them the filter or the sort puts
  // in the middle.
  const float kValues[] = {-2.5f, -0.0f, 0.0f, 1.0f, 3.0f};
  for (float a : kValues) {
    for (float b : kValues) {
      for (float c : kValues) {
        float history[3] = {a, b, 0};
        // The call advances the index to 2 first, so c replaces the placeholder 0 and the slots
        // hold exactly a, b, c.
        int32_t index = 1;
        std::array<float, 3> sorted = {a, b, c};
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(MedianOfThree(c, history, index), sorted[1]) << a << ' ' << b << ' ' << c;
      }
    }
  }
}

TEST(MedianOfThree, WithoutAnOrderingTheNewValueIsReturned) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every <= against a NaN is false, so with two NaN slots no candidate passes as the median and
  // the final fallback returns the new value.
  float history[3] = {nan, nan, 0};
  int32_t index = 1;
  EXPECT_EQ(MedianOfThree(4, history, index), 4);
}

TEST(MedianOfThree, OutOfRangeIndexesStayInsideTheHistory) {
  // Large indexes wrap without being incremented, while negative ones take the fresh-filter path,
  // which fills all three slots and sets the index to 0.
  struct Case {
    int32_t index;
    int32_t next;
  } const kCases[] = {{std::numeric_limits<int32_t>::max(), 0}, {3, 0}, {2, 0}, {0, 1},
                      {std::numeric_limits<int32_t>::min(), 0}, {-7, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    float history[3] = {1, 2, 3};
    int32_t index = c.index;
    MedianOfThree(8, history, index);
    EXPECT_EQ(index, c.next);
    EXPECT_EQ(history[c.next], 8);
  }
}

}  // namespace
