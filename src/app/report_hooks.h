#pragma once
/// @file
/// What the game adds to the run report: the level's state and the analytics events. The game
/// libraries fill these in when they register their components.

#include <functional>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace cupful::app {

struct ReportHooks {
  /// The name of the level's state, or null in a scene without a state machine.
  std::function<nlohmann::json(engine::Engine&)> state;
  /// Every analytics event of the run, in order: [{"name": …, "properties": {…}}].
  /// Ordered JSON: each event's properties stay in the order they were logged.
  std::function<nlohmann::ordered_json(engine::Engine&)> analytics;
};

ReportHooks& reportHooks();

}  // namespace cupful::app
