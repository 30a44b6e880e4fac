/*
 * Stateless helpers for uniform draws, strict tolerance checks, half-to-even rounding and
 * restarting an object's tweens by text id.
 */
#include "kit/kite_utils.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tween_list.h"

namespace Kite::Utils {

float KiteMathSugar::Random(const Range& range) { return engine::Random::range(range.min, range.max); }

bool KiteMathSugar::Almost(float a, float b, float tolerance) { return std::abs(a - b) < tolerance; }

bool KiteMathSugar::AlmostZero(float a, float tolerance) { return std::abs(a) < tolerance; }

bool KiteMathSugar::Almost(const glm::vec3& a, const glm::vec3& b, float threshold) {
  const glm::vec3 d = a - b;
  // Compares squared lengths, which saves a square root: the default 0.001 accepts points closer
  // than about 0.032.
  return glm::dot(d, d) < threshold;
}

int KiteMathSugar::Round(float val) {
  const double v = val;
  // Floor keeps the fraction in [0, 1) for negative values too: -2.5 gives down = -3 and frac =
  // 0.5; -3 is odd, so r becomes -2.
  const double down = std::floor(v);
  const double frac = v - down;
  double r;
  if (frac < 0.5) r = down;
  else if (frac > 0.5) r = down + 1;
  else r = std::fmod(down, 2.0) == 0 ? down : down + 1;  // a half: the even neighbour
  // Precondition: the rounded value fits an int, as the cast is undefined otherwise.
  return static_cast<int>(r);
}

int TweenSugar::RestartTween(engine::SceneObject& target, const std::string& id) {
  auto* list = target.getComponent<engine::TweenList>();
  if (!list) {
    engine::Log::warning("TweenSugar.RestartTween: '" + target.name() + "' has no TweenList; no tween '" + id +
                         "' restarted");
    return 0;
  }
  return list->restart(id);
}

}  // namespace Kite::Utils
