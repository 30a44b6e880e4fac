#include "gameplay/usable.h"

#include "platform/scene/scene_object.h"
#include "util/safe_destroy.h"

namespace cupful {

void Bonus::Use() {
  Effect();
  SafeDestroy(gameObject(), &gameObject(), 0, false);
}

}  // namespace cupful
