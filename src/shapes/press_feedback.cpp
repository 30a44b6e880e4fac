/*
 * Collects the starters' answers to a press as flags and settles them once in lateUpdate, so the
 * order in which starters answer doesn't matter. The flags are then cleared for the next frame.
 */
#include "shapes/press_feedback.h"

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace cupful {

void PressFeedback::start() {
  for (ShapeSpawnStarter* s : scene().findAll<ShapeSpawnStarter>()) {
    starters_.emplace_back(s);
    s->PressAnswered.subscribe(this, [this](PressAnswer a) {
      answered_ = true;
      // Flags only accumulate: one Spawned outweighs refusals from other starters, while
      // SpawnedAtCentre counts as outside.
      spawned_ = spawned_ || a == PressAnswer::Spawned;
      fillLineBusy_ = fillLineBusy_ || a == PressAnswer::FillLineBusy;
      outside_ = outside_ || a == PressAnswer::OutsideCircle || a == PressAnswer::SpawnedAtCentre;
    });
  }
}

void PressFeedback::lateUpdate() {
  if (!answered_) return;
  const bool show = !spawned_ && (fillLineBusy_ || outside_);
  // A busy fill line takes precedence: if the press was also outside, the circles don't flash.
  if (show && fillLineBusy_) {
    if (engine::TweenList* t = fillLine.get()) t->restart("Flash");
  } else if (show) {
    for (const auto& c : circles)
      if (engine::TweenList* t = c.get()) t->restart("Flash");
  }
  if (show)
    if (engine::TweenList* m = marker.get()) {
      // Takes the first starter that has a press point and keeps the marker's own depth.
      for (const auto& s : starters_)
        if (const ShapeSpawnStarter* starter = s.get())
          if (const std::optional<glm::vec3> at = starter->PressPoint()) {
            const float z = m->transform().position().z;
            m->transform().setPosition({at->x, at->y, z});
            break;
          }
      m->restart("Show");
    }
  answered_ = spawned_ = fillLineBusy_ = outside_ = false;
}

}  // namespace cupful
