/*
 * Registers the component classes for spawning, growing and limiting shapes, along with lava and
 * press feedback, so that scene data can name them. Each entry gives a class its name and lists
 * the members a scene may set or call. Several entries also declare the types they need, or with
 * isA the name of a base class. ShapeSpawnProvider is the dependency most often declared here: the
 * starter, ShapeGrow and Shape all need it.
 */
#include "shapes/register.h"

#include "platform/scene/registration.h"
#include "shapes/lava.h"
#include "shapes/press_feedback.h"
#include "shapes/shape.h"
#include "shapes/spawn_modifiers.h"
#include "shapes/spawn_seams.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"

namespace cupful {

void registerShapesComponents() {
  // Lets only the first call through, keyed by this function's address, so no name is added twice.
  if (!engine::ComponentRegistry::firstTime(&registerShapesComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  // Lava reports a loss by writing to the scene's state machine, which is why that type is
  // declared as needed.
  r.add<Lava>("Lava")
      .needs<GameStateMachine>().field("loseReason", &Lava::loseReason, "Why the level was lost, for the lose window");
  // The two spawners share the base name "BaseSpawner" and bind SpawnObject through the base
  // class, so the method has the same name on both.
  r.add<RandomObjectSpawner>("RandomObjectSpawner")
      .isA("BaseSpawner")
      .field("templates", &RandomObjectSpawner::templates, "Object templates to pick from; at least one")
      .method("SpawnObject", &BaseSpawner::SpawnObject);
  // The member carries a trailing underscore because template is a C++ keyword; scene data uses
  // the name without it.
  r.add<ObjectPool>("ObjectPool")
      .isA("BaseSpawner")
      .field("template", &ObjectPool::template_, "The template the pool copies (authored as \"template\")")
      .field("size", &ObjectPool::size, "Number of copies, at least 1")
      .method("SpawnObject", &BaseSpawner::SpawnObject);
  // The alias is a second accepted name for the same class; dropping it would break data that uses
  // that spelling.
  r.add<PhysicsSpawnModifier>("PhysicsSpawnModifier")
      .alias("PhysicsSpawnModifer")
      .field("force", &PhysicsSpawnModifier::force, "Newtons, world axes")
      .field("torque", &PhysicsSpawnModifier::torque, "N·m, world axes");
  r.add<PositionSpawnModifier>("PositionSpawnModifier")
      .alias("PositionSpawnModifer")
      .field("swift", &PositionSpawnModifier::swift, "Object whose world position and rotation each spawned object takes");
  r.add<TouchPositionModifier>("TouchPositionModifier");
  r.add<ShapeSpawnStarter>("ShapeSpawnStarter")
      .needs<ShapeSpawnProvider>()
      .needs<IFillLineState>()
      .needs<GameStateMachine>()
      .isA("BaseSpawnStarter")
      .field("delayToNextSpawn", &ShapeSpawnStarter::delayToNextSpawn, "Seconds of game clock from one spawn attempt to the next hold attempt")
      .field("spawnerRadius", &ShapeSpawnStarter::spawnerRadius, "World units: presses farther from this starter don't count when the scene has several")
      .method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  // Only the tweens are authored. The starters it listens to are found by the component on its
  // first frame, so there is no field for them.
  r.add<PressFeedback>("PressFeedback")
      .field("marker", &PressFeedback::marker, "Tweens on a world object shown at the press point (id \"Show\")")
      .field("fillLine", &PressFeedback::fillLine, "Tweens that flash the fill line (id \"Flash\")")
      .field("circles", &PressFeedback::circles, "Tweens that flash the spawners' circles (id \"Flash\")");
  r.add<ShapeSpawnProvider>("ShapeSpawnProvider").method("CanSpawn", &ShapeSpawnProvider::CanSpawn);
  // The count and the delay are separate fields: -1 removes the limit on the number of spawns, not
  // the wait between them.
  r.add<AutoSpawner>("AutoSpawner")
      .isA("BaseSpawnStarter")
      .field("spawnsNumber", &AutoSpawner::spawnsNumber, "How many spawns in all; -1 spawns without end")
      .field("delayBetweenSpawns", &AutoSpawner::delayBetweenSpawns, "Seconds of game clock")
      .method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  r.add<SpawnerHint>("SpawnerHint")
      .field("hideAnim", &SpawnerHint::hideAnim, "Tweens of the hint: all are paused and those with id \"Hide\" played on a press")
      .field("hintText", &SpawnerHint::hintText, "The text of the hint (a UI Text or a world TextMesh); its object is switched off");
  // MultiplyGrowSpeed is what UpdateGrowSpeedFromSettings calls on enable, so growSpeed is
  // authored for a multiplier of 1: a speed of 2 with a setting of 1.25 grows at 2.5. The spin is
  // not scaled by it.
  r.add<ShapeGrow>("ShapeGrow")
      .needs<ShapeSpawnProvider>()
      .field("growSpeed", &ShapeGrow::growSpeed, "Local-scale units added to x and y per second of growth")
      .field("rotSpeed", &ShapeGrow::rotSpeed, "Degrees per second of spin while held; positive turns counter-clockwise on screen")
      .field("randomizeDirection", &ShapeGrow::randomizeDirection, "Give the spin a random sign on the first frame")
      .method("MultiplyGrowSpeed", &ShapeGrow::MultiplyGrowSpeed);
  r.add<Shape>("Shape")
      .needs<ShapeSpawnProvider>();
  // The area belongs to local scale 1 × 1, so it must not be measured on an object that is already
  // scaled.
  r.add<PrecalculatedShapeSquare>("PrecalculatedShapeSquare")
      .field("precalculatedScalePerUnit", &PrecalculatedShapeSquare::precalculatedScalePerUnit, "The shape's area at local scale 1 × 1, world square units");
  // This limit is compared with a local scale, whereas the ceiling below is a world height, so the
  // two numbers can't be exchanged.
  r.add<ShapeScaleLimiter>("ShapeScaleLimiter").field("maxShapeScale", &ShapeScaleLimiter::maxShapeScale, "Held shapes whose local x scale is above this stop growing");
  r.add<ShapeGrowthCeiling>("ShapeGrowthCeiling").field("top", &ShapeGrowthCeiling::top, "World y of the play field's top: held shapes stop growing before they could reach above it");
  // This type and the next have nothing to author, so their names alone are registered.
  r.add<ShapeKinematicZone>("ShapeKinematicZone");
  r.add<CupParenting>("CupParenting");
}

}  // namespace cupful
