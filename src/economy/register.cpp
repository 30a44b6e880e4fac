#include "economy/register.h"

#include "economy/analytics_setuper.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerEconomyComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  // Analytics and rating prompt.
  r.add<AnalyticsSetuper>("AnalyticsSetuper").field("_isMenu", &AnalyticsSetuper::_isMenu);
  r.add<GameRater>("GameRater").method("ShowPopup", &GameRater::ShowPopup);
}

}  // namespace cupful
