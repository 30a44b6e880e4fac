// Prints, for each of the game's float functions, how many inputs it was given and a hash of
// every result's bits. The inputs come from a fixed integer stream (random bit patterns, and
// uniform values in the ranges play reaches, made with exact float operations), so every build
// feeds the same ones; two builds that print the same lines computed the same bits.
//
//   cupful_float_digest [INPUTS_PER_FUNCTION]   (default 2,000,000)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../float_hash.h"

#include "platform/math/float_math.h"

namespace {

namespace fm = engine::fmath;

uint32_t state = 2463534242u;
uint32_t next() {  // xorshift32
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

float anyFloat() {
  const uint32_t u = next();
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Uniform in [lo, hi): 24 random bits as a fraction, scaled (each step rounds the same way on
// every build).
float uniform(float lo, float hi) { return lo + (hi - lo) * (static_cast<float>(next() >> 8) * 0x1p-24f); }

template <class F>
void digest(const char* name, long n, float lo, float hi, F f) {
  FloatHash h;
  for (long i = 0; i < n; ++i) h.add(f(i % 4 == 0 ? anyFloat() : uniform(lo, hi)));
  std::printf("%-8s %ld %016llx\n", name, n, static_cast<unsigned long long>(h.h));
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 2000000;
  if (n <= 0) {
    std::fprintf(stderr, "usage: cupful_float_digest [INPUTS_PER_FUNCTION]\n");
    return 2;
  }
  digest("sin", n, -20.0f, 20.0f, [](float x) { return fm::sin(x); });
  digest("cos", n, -20.0f, 20.0f, [](float x) { return fm::cos(x); });
  digest("sincos", n, -2000.0f, 2000.0f, [](float x) {
    float s, c;
    fm::sincos(x, &s, &c);
    return s + c;
  });
  digest("atan2", n, -12.0f, 12.0f, [](float x) { return fm::atan2(x, uniform(-12.0f, 12.0f)); });
  digest("asin", n, -1.0f, 1.0f, [](float x) { return fm::asin(x); });
  digest("acos", n, -1.0f, 1.0f, [](float x) { return fm::acos(x); });
  digest("exp", n, -105.0f, 90.0f, [](float x) { return fm::exp(x); });
  digest("exp2", n, -152.0f, 129.0f, [](float x) { return fm::exp2(x); });
  return 0;
}
