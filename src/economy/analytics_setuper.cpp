/*
 * Starts the analytics service with a project key read from a settings data asset, and passes
 * every win heard while enabled on to the rating prompt. A missing asset, key or service is logged
 * and the rest carries on.
 */
#include "economy/analytics_setuper.h"

#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/rating_prompt.h"

namespace cupful {

std::string AnalyticsSetuper::ProjectKey() {
  const nlohmann::json* settings = engine::DataAssets::load(SettingsAsset);
  if (!settings) {
    engine::Log::error("AnalyticsSetuper: no AnalyticsSettings data asset; analytics stays off");
    return {};
  }
  auto it = settings->find(ProjectKeyField);
  // A field of another JSON type counts as absent too, because get<std::string>() below would
  // throw on a number, for example.
  if (it == settings->end() || !it->is_string()) {
    engine::Log::error("AnalyticsSetuper: " + engine::DataAssets::fileOf(SettingsAsset).string() +
                       " has no text \"projectKey\"; analytics stays off");
    return {};
  }
  return it->get<std::string>();
}

void AnalyticsSetuper::awake() {
  engine::Analytics* analytics = engine().get<engine::Analytics>();
  if (!analytics) {
    engine::Log::warning("AnalyticsSetuper: no analytics service in this build");
    return;
  }
  const std::string key = ProjectKey();
  // An empty key skips only initialize(); the calls below still reach the service.
  if (!key.empty()) analytics->initialize(key);  // the service reports a malformed key itself
  analytics->setSessionTracking(true);
  analytics->setLogging(true);
  if (_isMenu) analytics->logEvent("Visit menu");
}

void GameRater::onEnable() {
  _stateMachine = scene().find<GameStateMachine>();
  if (GameStateMachine* m = _stateMachine.get()) token_ = m->Win.subscribe(this, [this] { ShowPopup(); });
}

void GameRater::onDisable() {
  // Win belongs to the machine, so if that is already gone there is nothing left to unsubscribe
  // from.
  if (GameStateMachine* m = _stateMachine.get()) m->Win.unsubscribe(token_);
  token_ = 0;
}

void GameRater::ShowPopup() {
  if (engine::RatingPrompt* prompt = engine().get<engine::RatingPrompt>()) prompt->show();
  else engine::Log::warning("GameRater: no rating prompt in this build");
}

}  // namespace cupful
