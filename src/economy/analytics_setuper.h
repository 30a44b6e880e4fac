#pragma once
/// @file
/// AnalyticsSetuper starts the analytics service in every scene; GameRater asks for the rating
/// prompt after every win.

#include <string>

#include "core/game_state_machine.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace cupful {

/// One in each scene. On creation (before any first frame, so before a level logs its
/// start): initialises the analytics service with the project key, switches session tracking
/// and the service's own logging on, and in the main menu logs "Visit menu".
class AnalyticsSetuper : public engine::Component {
 public:
  /// The scene is the main menu.
  bool _isMenu = false;

  void awake() override;

  /// The data asset that holds the analytics settings, and its field with the project key.
  static constexpr const char* SettingsAsset = "AnalyticsSettings";
  static constexpr const char* ProjectKeyField = "projectKey";
  /// The project key from the settings (assets/data/AnalyticsSettings.json, "projectKey"), or
  /// empty (logged) when it is not set.
  static std::string ProjectKey();
};

/// While enabled, asks the rating prompt to show on every Win of the scene's state machine;
/// the prompt itself decides whether it appears.
class GameRater : public engine::Component {
 public:
  void onEnable() override;
  void onDisable() override;

  /// Asks the rating prompt to show.
  void ShowPopup();

 private:
  engine::Ref<GameStateMachine> _stateMachine;
  engine::SubscriptionToken token_ = 0;
};

}  // namespace cupful
