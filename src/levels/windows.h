#pragma once
/// @file
/// The win and lose windows: opened on the level's end, the lose window stood in for by the
/// suggestion window, the completion-reward label and the tip shown after enough attempts.
/// The windows' contents are authored scene objects; these components only switch them.

#include <vector>

#include "core/game_state_machine.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace engine {
class Text;
}

namespace cupful {

class Level;
class LevelDB;

/// Activates `winWindow` when the level is won, `openDelay` seconds later (the win's confetti,
/// shake and jingle play first, undimmed).
class WinWindowHandler : public GameStateListener {
 public:
  /// The win window's scene object, authored inactive.
  engine::Ref<engine::SceneObject> winWindow;
  /// "openDelay": seconds of game clock between the win and the window; 0 opens it at once.
  float openDelay = 0;

 protected:
  void OnGameWin() override;
};

/// Activates `loseWindow` when the level is lost (`openDelay` seconds later), unless a
/// suggestion window has taken its place (canOpen false when the window would open).
class LoseWindowHandler : public GameStateListener {
 public:
  /// The lose window's scene object, authored inactive.
  engine::Ref<engine::SceneObject> loseWindow;
  /// "openDelay": seconds of game clock between the loss and the window; 0 opens it at once.
  float openDelay = 0;
  /// While false a loss does not open the lose window. Written by the suggestion window.
  bool canOpen = true;

  /// Activates loseWindow if canOpen.
  void OpenLoseWindow();
  /// Deactivates loseWindow, whatever canOpen says.
  void CloseLoseWindow();

 protected:
  void OnGameLose() override;
};

/// Shows `pauseWindow` while the level is paused and hides it on every other state, so a level
/// that ends while paused closes its pause panel and shows only its end window.
class PauseWindowHandler : public GameStateListener {
 public:
  /// The pause panel's scene object, authored inactive.
  engine::Ref<engine::SceneObject> pauseWindow;

 protected:
  void OnStateChange() override;
};

/// On the lose window's UI Text: each time it is shown, writes why the level was lost (the
/// machine's LoseReason), or leaves its authored text when no reason was given.
class LoseReasonText : public engine::Component {
 public:
  void onEnable() override;
};

/// On a UI Text in the win window: on its first frame writes "+" and the completion reward
/// when this win paid it; when it did not (the level was completed before), hides its own
/// object and `shownWith` instead, so a replay promises no coins it does not pay.
class LevelCompletionRewardText : public engine::Component {
 public:
  /// Shown and hidden with the text (its caption, its coin).
  std::vector<engine::Ref<engine::SceneObject>> shownWith;

  void start() override;

 private:
  engine::Ref<Level> level;
  engine::Ref<engine::Text> textMesh;
};

/// On a tip's scene object: on its first frame destroys the object when the level has been
/// entered fewer than `attemptsToShow` times (this entry included).
class ShowTipAfterAttempts : public engine::Component {
 public:
  /// The attempt from which the tip is shown.
  int attemptsToShow = 3;

  void start() override;

 private:
  engine::Ref<LevelDB> levelDb;
};

}  // namespace cupful
