#include "shapes/register.h"

#include "platform/scene/registry.h"
#include "shapes/press_feedback.h"
#include "shapes/shape.h"
#include "shapes/spawn_modifiers.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"

namespace cupful {

void registerShapesComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<RandomObjectSpawner>("RandomObjectSpawner")
      .isA("BaseSpawner")
      .field("templates", &RandomObjectSpawner::templates)
      .method("SpawnObject", &BaseSpawner::SpawnObject);
  r.add<ObjectPool>("ObjectPool")
      .isA("BaseSpawner")
      .field("template", &ObjectPool::template_)
      .field("size", &ObjectPool::size)
      .method("SpawnObject", &BaseSpawner::SpawnObject);
  r.add<PhysicsSpawnModifer>("PhysicsSpawnModifer")
      .field("force", &PhysicsSpawnModifer::force)
      .field("torque", &PhysicsSpawnModifer::torque);
  r.add<PositionSpawnModifer>("PositionSpawnModifer").field("swift", &PositionSpawnModifer::swift);
  r.add<TouchPositionModifier>("TouchPositionModifier");
  r.add<ShapeSpawnStarter>("ShapeSpawnStarter")
      .isA("BaseSpawnStarter")
      .field("delayToNextSpawn", &ShapeSpawnStarter::delayToNextSpawn)
      .field("spawnerRadius", &ShapeSpawnStarter::spawnerRadius)
      .method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  r.add<PressFeedback>("PressFeedback")
      .field("marker", &PressFeedback::marker)
      .field("fillLine", &PressFeedback::fillLine)
      .field("circles", &PressFeedback::circles);
  r.add<ShapeSpawnProvider>("ShapeSpawnProvider").method("CanSpawn", &ShapeSpawnProvider::CanSpawn);
  r.add<AutoSpawner>("AutoSpawner")
      .isA("BaseSpawnStarter")
      .field("spawnsNumber", &AutoSpawner::spawnsNumber)
      .field("delayBetweenSpawns", &AutoSpawner::delayBetweenSpawns)
      .method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  r.add<SpawnerHint>("SpawnerHint")
      .field("hideAnim", &SpawnerHint::hideAnim)
      .field("hintText", &SpawnerHint::hintText);
  r.add<ShapeGrow>("ShapeGrow")
      .field("growSpeed", &ShapeGrow::growSpeed)
      .field("rotSpeed", &ShapeGrow::rotSpeed)
      .field("randomizeDirection", &ShapeGrow::randomizeDirection)
      .method("MultiplyGrowSpeed", &ShapeGrow::MultiplyGrowSpeed);
  r.add<Shape>("Shape");
  r.add<PrecalculatedShapeSquare>("PrecalculatedShapeSquare")
      .field("precalculatedScalePerUnit", &PrecalculatedShapeSquare::precalculatedScalePerUnit);
  r.add<ShapeScaleLimiter>("ShapeScaleLimiter").field("maxShapeScale", &ShapeScaleLimiter::maxShapeScale);
  r.add<ShapeKinematicZone>("ShapeKinematicZone");
  r.add<CupParenting>("CupParenting");
}

}  // namespace cupful
