#pragma once
// FNV-1a over the bits of floats: the digest both tools print, so that two builds compare by
// one line instead of every value.

#include <cstdint>
#include <cstring>

struct FloatHash {
  uint64_t h = 1469598103934665603ull;
  void add(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    for (int i = 0; i < 4; ++i) {
      h ^= (u >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
};
