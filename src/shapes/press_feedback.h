#pragma once
/// @file
/// PressFeedback: a visible answer to a press on the play field that starts no shape where it
/// was pressed, so no press goes by without a sign.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/tween/tween_list.h"
#include "shapes/spawn_starter.h"

namespace cupful {

/// Listens to every ShapeSpawnStarter of the scene (found on its first frame) and, once per
/// frame in which a fresh press was answered, shows why nothing started there:
///  - the fill line holds a shape: the fill line's tweens "Flash" restart;
///  - the press was outside every spawner's circle (or, with one spawner, the shape started at
///    the circle's centre instead): the circles' tweens "Flash" restart.
/// In both cases the marker moves to the press point and its tweens "Show" restart. A press
/// that some starter turned into a shape where it was pressed shows nothing.
class PressFeedback : public engine::Component {
 public:
  // --- Authored ---
  /// "marker": tweens on a world object shown at the press point (id "Show").
  engine::Ref<engine::TweenList> marker;
  /// "fillLine": tweens that flash the fill line (id "Flash").
  engine::Ref<engine::TweenList> fillLine;
  /// "circles": tweens that flash the spawners' circles (id "Flash").
  std::vector<engine::Ref<engine::TweenList>> circles;

  void start() override;
  /// Shows the answer of this frame's press, after every starter has stepped.
  void lateUpdate() override;

 private:
  std::vector<engine::Ref<ShapeSpawnStarter>> starters_;
  bool answered_ = false, spawned_ = false, fillLineBusy_ = false, outside_ = false;
};

}  // namespace cupful
