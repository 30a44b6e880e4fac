/*
 * Turns real draws from the global random stream into whole numbers, signs and points. An integer
 * draw rounds a real one and a sign comes from an integer draw, so each of these costs one draw
 * and a point costs three. Seeding must come before the first draw for a run to repeat.
 */
#include "util/math_utils.h"

#include <cmath>
#include <cstdint>

#include "platform/math/random.h"
#include "platform/scene/engine.h"

namespace cupful {

namespace {

// Nearest integer, halves to the even neighbour (0.5 → 0, 1.5 → 2, 2.5 → 2).
int roundHalfToEven(float x) {
  // Floor, unlike a cast, keeps diff within 0 to 1 for negatives too: -1.5 gives lower -2 and diff
  // 0.5, and as -2 is even the result stays -2.
  const float lower = std::floor(x);
  const float diff = x - lower;
  int r = static_cast<int>(lower);
  if (diff > 0.5f || (diff == 0.5f && (r % 2 != 0))) ++r;
  return r;
}

}  // namespace

float MathUtils::Random(float min, float max) { return engine::Random::range(min, max); }

int MathUtils::Random(int min, int max) {
  return roundHalfToEven(engine::Random::range(static_cast<float>(min), static_cast<float>(max)));
}

int MathUtils::RandomSign() { return Random(0, 1) >= 1 ? 1 : -1; }

glm::vec3 MathUtils::RandomPointInsideBox(const glm::vec3& a, const glm::vec3& b) {
  // Separate statements: the draws must come in the order x, y, z.
  const float x = Random(a.x, b.x);
  const float y = Random(a.y, b.y);
  const float z = Random(a.z, b.z);
  return {x, y, z};
}

glm::vec3 MathUtils::RandomPointInsideBox(float x, float y, float z, bool includeNegative) {
  const float k = includeNegative ? 1.0f : 0.0f;
  const float rx = Random(-k * x, x);
  const float ry = Random(-k * y, y);
  const float rz = Random(-k * z, z);
  return {rx, ry, rz};
}

glm::vec3 MathUtils::RandomPointInsideBox(float a, bool includeNegative) {
  return RandomPointInsideBox(a, a, a, includeNegative);
}

bool MathUtils::Equals(float a, float b) { return std::fabs(a - b) < ZeroTolerance; }

void MathUtils::Init() {
  engine::Engine* e = engine::Engine::current();
  if (!e) {
    engine::Log::warning("MathUtils.Init: no engine yet; the random stream keeps its seed");
    return;
  }
  // A frame time of 0.0167 s seeds with 16, so runs with equal frame times here get the same
  // stream.
  const double ms = static_cast<double>(e->time().deltaTime()) * 1000.0;
  engine::Random::seed(static_cast<uint32_t>(static_cast<int64_t>(ms)));  // truncated toward zero
}

void initMathUtils() { MathUtils::Init(); }

}  // namespace cupful
