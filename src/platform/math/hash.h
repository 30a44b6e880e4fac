#pragma once
/// @file
/// A small integer hash for effects that want stable pseudo-random values from an index.

#include <cstdint>

namespace engine {

/// A well-mixed 32-bit hash: the same input always gives the same output.
inline uint32_t mixBits(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace engine
