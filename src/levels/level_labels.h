#pragma once
/// @file
/// Small components that label and trim a level scene: the level number label, and objects
/// that vanish on the last level or once the level is completed.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace cupful {

class Level;
class LevelDB;

/// On a UI Text: on its first frame the text becomes its authored text followed by the level's
/// number ("Level " → "Level 3"); a player's own level (number 0) reads "My level".
class LevelNumberText : public engine::Component {
 public:
  /// The scene's Level (authored).
  engine::Ref<Level> level;

  void start() override;

 private:
  engine::Ref<engine::Text> textMesh;
};

/// On its first frame, deactivates its own object when the scene's level is the last one (for
/// example the next-level button of the last level) or a player's own (level 0, which has no
/// next). Does nothing in a scene without a Level.
class DisableIfCurrentLevelIsLast : public engine::Component {
 public:
  void start() override;
};

/// On its first frame, activates `targets` when the scene's level is the last one (the ending
/// shown instead of the next-level button). Does nothing in a scene without a Level.
class ShowIfCurrentLevelIsLast : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> targets;

  void start() override;
};

/// On its first frame, destroys its own object when the current level is already completed
/// (controls that only make sense before the level is passed).
class DestroyIfCurrentLevelWasCompleted : public engine::Component {
 public:
  void start() override;

 private:
  engine::Ref<LevelDB> levelDb;
};

}  // namespace cupful
