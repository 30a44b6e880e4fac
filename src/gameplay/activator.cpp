/*
 * Runs the authored action on the first contact with a Shape.
 */
#include "gameplay/activator.h"

#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"
#include "shapes/shape.h"

namespace cupful {

void Activator::onContact(engine::Collision& collision) {
  if (isActivated || !collision.gameObject().getComponent<Shape>()) return;
  // Set before the action runs, so a contact during it can't fire again.
  isActivated = true;
  if (action.hasCalls()) action.invoke();
}

}  // namespace cupful
