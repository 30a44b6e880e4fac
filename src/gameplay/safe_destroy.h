#pragma once
/// @file
/// SafeDestroy: destroys a scene object through its health when it has one, so that its death
/// is announced (Destroyed) and the killer recorded, instead of the object vanishing silently.

namespace engine {
class SceneObject;
}

namespace cupful {

/// Destroys `target`. Looks for a Health on `target` (with `checkHierarchy`, also on its active
/// descendants depth first, then up its parent chain). With none, `target` is destroyed by the
/// platform after `delay` seconds (at the end of this frame for 0). With one, after `delay`
/// seconds of game clock (at once, before returning, for 0 or less) that health takes damage
/// equal to its MaxHP from `killer` (may be null), which kills it and destroys its object. A
/// health that is dead or gone by then is left alone.
void SafeDestroy(engine::SceneObject& target, engine::SceneObject* killer, double delay = 0,
                 bool checkHierarchy = false);

}  // namespace cupful
