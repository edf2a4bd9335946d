// Little-endian loads and stores of 16-, 32- and 64-bit fields in byte buffers: the one way the
// project reads or writes a multi-byte field, never a cast of a byte pointer. On a little-endian
// machine each is one memcpy, which compiles to a single load or store (GCC 12 does not always
// merge the byte-wise form, and then moves each byte on its own); elsewhere the bytes are
// assembled one by one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace byte_order_detail {

template <typename T>
T Load(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  T value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof value);
  } else {
    for (size_t i = 0; i < sizeof value; ++i) value |= static_cast<T>(p[i]) << (8 * i);
  }
  return value;
}

template <typename T>
void Store(void* at, T value) {
  auto* p = static_cast<uint8_t*>(at);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &value, sizeof value);
  } else {
    for (size_t i = 0; i < sizeof value; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace byte_order_detail

inline uint16_t LoadLe16(const void* at) {
  return byte_order_detail::Load<uint16_t>(at);
}
inline uint32_t LoadLe32(const void* at) {
  return byte_order_detail::Load<uint32_t>(at);
}
inline uint64_t LoadLe64(const void* at) {
  return byte_order_detail::Load<uint64_t>(at);
}

inline void StoreLe16(void* at, uint16_t value) {
  byte_order_detail::Store(at, value);
}
inline void StoreLe32(void* at, uint32_t value) {
  byte_order_detail::Store(at, value);
}
inline void StoreLe64(void* at, uint64_t value) {
  byte_order_detail::Store(at, value);
}
