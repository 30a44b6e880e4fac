/*
 * Reads and writes the running engine's clock speed, rescaling the physics step from GameData on a
 * write. Without an engine a read gives 1 and a write is only logged.
 */
#include "levels/time_utils.h"

#include "levels/game_data.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "util/math_utils.h"

namespace cupful {

float TimeUtils::TimeScale() {
  engine::Engine* e = engine::Engine::current();
  return e ? e->time().timeScale() : 1.0f;
}

void TimeUtils::TimeScale(float value) {
  engine::Engine* e = engine::Engine::current();
  if (!e) {
    engine::Log::error("TimeUtils.TimeScale: no engine is running");
    return;
  }
  engine::GameTime& time = e->time();
  const GameData* data = GameData::Instance();
  const bool unit = MathUtils::Equals(value, 1);
  time.setTimeScale(unit ? 1.0f : value);
  if (!data) {
    engine::Log::error("TimeUtils.TimeScale: no GameData asset; the physics step stays as it was");
    return;
  }
  // The factor must already be set here, because it is read back from the clock: at factor 0.5, a
  // fixedDeltaTime of 0.02 gives a step of 0.01.
  if (unit) time.setFixedDeltaTime(static_cast<float>(data->defaultFixedDeltaTime));
  else time.setFixedDeltaTime(static_cast<float>(time.timeScale() * data->fixedDeltaTime));
}

}  // namespace cupful
