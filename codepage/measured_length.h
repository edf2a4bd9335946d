// The length convention the converters share: a negative length means a NUL-terminated source,
// whose length is measured.
#pragma once

#include <cstdint>
#include <string>

template <class Unit>
int32_t MeasuredLength(const Unit* source, int32_t length) {
  return length >= 0 ? length : static_cast<int32_t>(std::char_traits<Unit>::length(source));
}
