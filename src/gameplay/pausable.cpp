/*
 * Keeps a list of pausable scene objects in step with the game state. Each PausableObject finds
 * the manager in its first frame and joins the list, and its Health's Destroyed event takes it off
 * again. In between, state changes reach UpdatePausablesActivity, which walks the list.
 */
#include "gameplay/pausable.h"

#include <algorithm>

#include "gameplay/health.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace cupful {

namespace {
bool switchesOff(GameState s) { return s == GameState::Pause || s == GameState::Postgame; }
}  // namespace

void PausableManager::onEnabled() {
  pausables_.clear();
  if (GameStateMachine* m = gameStateMachine())
    token_ = m->StateChanged.subscribe(this, [this](GameState s) { UpdatePausablesActivity(s); });
}

void PausableManager::onDisabled() {
  // The machine found at the enable: the base step leaves it in place.
  if (GameStateMachine* m = gameStateMachine()) m->StateChanged.unsubscribe(token_);
  token_ = 0;
}

void PausableManager::UpdatePausablesActivity(GameState state) {
  const bool active = !switchesOff(state);
  // A copy: activating an object may run code that registers or removes pausables.
  const auto list = pausables_;
  // A Ref whose object is gone reads null and is skipped, so a leftover entry does no harm.
  for (const auto& p : list)
    if (PausableObject* o = p.get()) o->gameObject().setActive(active);
}

void PausableManager::AddPausable(PausableObject* obj) {
  if (!obj) return;
  pausables_.emplace_back(obj);
  GameStateMachine* m = gameStateMachine();
  if (!m) return;
  const GameState s = m->CurrentState();
  // Applies the state already in force, since the object may have missed the StateChanged that
  // announced it.
  if (s == GameState::Pregame || switchesOff(s)) obj->gameObject().setActive(false);
}

void PausableManager::RemovePausable(PausableObject* obj) {
  // Erases the first match, so an object added twice keeps one entry.
  auto it = std::find_if(pausables_.begin(), pausables_.end(), [obj](const auto& r) { return r.get() == obj; });
  if (it != pausables_.end()) pausables_.erase(it);
}

void PausableObject::start() {
  pausableManager = scene().find<PausableManager>();
  if (PausableManager* m = pausableManager.get()) m->AddPausable(this);
  else engine::Log::warning("PausableObject on '" + gameObject().name() + "': the scene has no PausableManager");
  Health* health = getComponent<Health>();
  if (!health) {
    engine::Log::error("PausableObject on '" + gameObject().name() + "' needs a Health on the same object");
    // Registration has already happened, so the object still pauses without a Health.
    return;
  }
  health->Destroyed.subscribe(this, [this] {
    if (PausableManager* m = pausableManager.get()) m->RemovePausable(this);
  });
}

}  // namespace cupful
