/*
 * Enters the gameplay components in the global registry under their text names, with the fields
 * and methods that can be reached by name. A guard keyed on the function's own address makes
 * repeat calls return early. BaseHealth is given only as a name in isA and gets no entry of its
 * own.
 */
#include "gameplay/register.h"

#include "gameplay/activator.h"
#include "gameplay/health.h"
#include "gameplay/lifetimer.h"
#include "gameplay/markers.h"
#include "gameplay/pausable.h"
#include "gameplay/usable.h"
#include "gameplay/weapon.h"
#include "platform/scene/registration.h"

namespace cupful {

void registerGameplayComponents() {
  if (!engine::ComponentRegistry::firstTime(&registerGameplayComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  // Points at Health's own maxHP, which onAwake() passes on to the private one in BaseHealth.
  r.add<Health>("Health").isA("BaseHealth").field("maxHP", &Health::maxHP, "Maximum hit points chosen in the scene (> 0; 0 or less is logged and becomes 1)");
  r.add<SOHealth>("SOHealth").isA("BaseHealth").field("data", &SOHealth::data, "Name of the HealthData data asset (assets/data/NAME.json, {\"hp\": 3})");
  r.add<Lifetimer>("Lifetimer")
      .field("minLifetime", &Lifetimer::minLifetime, "Range of the lifetime, seconds of game clock, both included. Both 0 or less: no limit")
      .field("maxLifetime", &Lifetimer::maxLifetime, "Upper end of the lifetime range, seconds of game clock");
  r.add<Activator>("Activator").field("action", &Activator::action, "Authored calls run on the first contact with a shape");
  r.add<Weapon>("Weapon").isA("BaseSpawnStarter").method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  r.add<Unit>("Unit");
  r.add<Player>("Player").isA("Unit");
  r.add<PausableManager>("PausableManager")
      .needs<GameStateMachine>();
  // Its start() registers the object with a PausableManager, hence the declared need.
  r.add<PausableObject>("PausableObject")
      .needs<PausableManager>();
}

}  // namespace cupful
