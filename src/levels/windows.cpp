/*
 * Switches authored windows and labels in response to game states and to their own activation. The
 * win and lose handlers share a delayed opening, while the pause panel follows the state directly.
 * The label and tip components look up what they need when they start or are enabled, then fill
 * in, hide or destroy their object.
 */
#include "levels/windows.h"

#include <functional>
#include <string>

#include "levels/level.h"
#include "levels/level_db.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"

namespace cupful {

namespace {

// A missing window only logs a warning that names the object and the field, so the game goes on
// without it.
void setWindowActive(const engine::Component& self, engine::Ref<engine::SceneObject>& window, bool active,
                     const char* field) {
  if (engine::SceneObject* w = window.get()) {
    w->setActive(active);
    return;
  }
  engine::Log::warning("'" + self.gameObject().name() + "': no " + field + " to " + (active ? "open" : "close"));
}

// Runs `open` after `delay` seconds, bound to `self`; at once for no delay.
void openAfter(engine::Component& self, float delay, std::function<void()> open) {
  if (delay > 0) self.callAfter(delay, std::move(open));
  else open();
}

}  // namespace

void WinWindowHandler::OnGameWin() {
  openAfter(*this, openDelay, [this] { setWindowActive(*this, winWindow, true, "winWindow"); });
}

void LoseWindowHandler::OnGameLose() {
  openAfter(*this, openDelay, [this] { OpenLoseWindow(); });
}

void LoseWindowHandler::OpenLoseWindow() {
  // canOpen is read here, after the delay, so a change made while the window was waiting still
  // counts.
  if (canOpen) setWindowActive(*this, loseWindow, true, "loseWindow");
}

void LoseWindowHandler::CloseLoseWindow() { setWindowActive(*this, loseWindow, false, "loseWindow"); }

void PauseWindowHandler::OnStateChange() {
  const GameStateMachine* m = gameStateMachine();
  const bool paused = m && m->CurrentState() == GameState::Pause;
  engine::SceneObject* w = pauseWindow.get();
  if (!w) {
    // The window is known to be missing here; the call is made for its warning, and only on a
    // pause, so other state changes stay quiet.
    if (paused) setWindowActive(*this, pauseWindow, true, "pauseWindow");  // warns
    return;
  }
  // Changes between two unpaused states leave a hidden panel untouched.
  if (w->activeSelf() != paused) w->setActive(paused);
}

void LoseReasonText::onEnable() {
  const GameStateMachine* m = scene().find<GameStateMachine>();
  engine::Text* text = getComponent<engine::Text>();
  if (!text) {
    engine::Log::warning("LoseReasonText on '" + gameObject().name() + "': no Text on its object");
    return;
  }
  if (m && !m->LoseReason().empty()) text->text = m->LoseReason();
}

void LevelCompletionRewardText::start() {
  level = scene().find<Level>();
  textMesh = getComponent<engine::Text>();
  if (!level || !textMesh) {
    engine::Log::warning("LevelCompletionRewardText on '" + gameObject().name() + "': " +
                         (level ? "no Text on its object" : "the scene has no Level"));
    return;
  }
  // The text is written only for a paid reward: 50 shows as "+50".
  const bool paid = level->CompletionRewardPickedUp();
  if (paid) textMesh->text = "+" + std::to_string(level->CompletionReward());
  for (const auto& o : shownWith)
    if (engine::SceneObject* shown = o.get()) shown->setActive(paid);
  // The label's own object goes last, after its companions have been switched.
  if (!paid) gameObject().setActive(false);
}

void ShowTipAfterAttempts::start() {
  levelDb = scene().find<LevelDB>();
  if (!levelDb) engine::Log::warning("ShowTipAfterAttempts on '" + gameObject().name() + "': the scene has no LevelDB");
  // Without a LevelDB the count is 0, so a positive threshold removes the tip. With a threshold of
  // 3, attempts 1 and 2 destroy it and attempt 3 keeps it.
  const int attempts = levelDb ? levelDb->GetCurrentLevelAttempts() : 0;
  if (attempts < attemptsToShow) engine().destroy(gameObject());
}

}  // namespace cupful
