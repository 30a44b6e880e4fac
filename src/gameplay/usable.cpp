/*
 * Applies the effect first, because SafeDestroy can kill the object before returning.
 */
#include "gameplay/usable.h"

#include "gameplay/safe_destroy.h"
#include "platform/scene/scene_object.h"

namespace cupful {

void Bonus::Use() {
  Effect();
  SafeDestroy(gameObject(), &gameObject(), 0, false);
}

}  // namespace cupful
