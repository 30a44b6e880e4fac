#pragma once
/// @file
/// Pausing: PausableManager switches its registered objects off while the level is paused or
/// being left, and on in every other state; PausableObject registers its own scene object.

#include <vector>

#include "core/game_state_machine.h"
#include "platform/scene/handle.h"

namespace cupful {

class PausableObject;

class PausableManager : public GameStateListener {
 public:
  /// Registers `obj` (appended). While the level is in Pregame, Pause or Postgame its scene
  /// object is switched off at once, so it comes on with the first Running.
  void AddPausable(PausableObject* obj);
  /// Unregisters `obj`; nothing happens when it is not registered.
  void RemovePausable(PausableObject* obj);
  /// Sets every registered object inactive for Pause and Postgame, active for any other state.
  /// Subscribed to the machine's StateChanged after the listener dispatch.
  void UpdatePausablesActivity(GameState state);

  void onEnabled() override;
  void onDisabled() override;

  /// Registered objects in registration order (a new empty list on every enable).
  const std::vector<engine::Ref<PausableObject>>& pausables() const { return pausables_; }

 private:
  std::vector<engine::Ref<PausableObject>> pausables_;
  engine::SubscriptionToken token_ = 0;
};

/// Puts its scene object under the scene's PausableManager on its first frame, and takes it
/// off again when the Health on the same object reports its destruction.
class PausableObject : public engine::Component {
 public:
  void start() override;

 private:
  engine::Ref<PausableManager> pausableManager;
};

}  // namespace cupful
