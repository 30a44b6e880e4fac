#include "platform/math/random.h"

namespace engine {
namespace {
// xorshift128: small, fast, and the same sequence on every platform.
using State = Random::State;
State& state() {
  static State s;
  return s;
}
}  // namespace

Random::State Random::save() { return state(); }
void Random::restore(const State& s) { state() = s; }

void Random::seed(uint32_t seed) {
  State& s = state();
  // Spread the seed over the four words (a few rounds of a 32-bit LCG) so nearby seeds differ.
  s.x = seed;
  s.y = s.x * 1812433253u + 1;
  s.z = s.y * 1812433253u + 1;
  s.w = s.z * 1812433253u + 1;
  if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
  for (int i = 0; i < 8; ++i) next();
}

uint32_t Random::next() {
  State& s = state();
  uint32_t t = s.x ^ (s.x << 11);
  s.x = s.y;
  s.y = s.z;
  s.z = s.w;
  s.w = s.w ^ (s.w >> 19) ^ (t ^ (t >> 8));
  return s.w;
}

float Random::value() {
  // 24 bits of precision over [0, 1] inclusive.
  return static_cast<float>(next() >> 8) / static_cast<float>(0xFFFFFF);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::rangeInt(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

}  // namespace engine
