#include "util/time_utils.h"

#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "util/math_utils.h"

namespace cupful {

namespace {

// A real field of the GameData asset, or `fallback` when the asset has no such number.
bool gameDataReal(const char* field, float fallback, float& out) {
  const nlohmann::json* data = engine::DataAssets::load("GameData");
  if (!data) return false;
  auto it = data->find(field);
  out = (it != data->end() && it->is_number()) ? it->get<float>() : fallback;
  return true;
}

}  // namespace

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
  float step = 0;
  if (MathUtils::Equals(value, 1)) {
    time.setTimeScale(1);
    // An asset without the field keeps the platform's default step.
    if (gameDataReal("defaultFixedDeltaTime", 1.0f / 60.0f, step)) time.setFixedDeltaTime(step);
    else engine::Log::error("TimeUtils.TimeScale: no GameData asset; the physics step stays as it was");
    return;
  }
  time.setTimeScale(value);
  // fixedDeltaTime is 0.5 when the asset does not author it.
  if (gameDataReal("fixedDeltaTime", 0.5f, step)) time.setFixedDeltaTime(time.timeScale() * step);
  else engine::Log::error("TimeUtils.TimeScale: no GameData asset; the physics step stays as it was");
}

}  // namespace cupful
