/*
 * Produces scene objects on request and announces them. SpawnObject() fixes the sequence of
 * obtaining, placing and announcing, while subclasses supply only the object through
 * CreateObject(). RandomObjectSpawner instantiates a new one each time; ObjectPool pays that cost
 * in awake() and afterwards only rotates its queue.
 */
#include "shapes/spawner.h"

#include <random>

#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace cupful {

void BaseSpawner::SpawnObject() {
  engine::SceneObject* o = CreateObject();
  if (!o) return;
  // The pose is set before the event, so subscribers can override it.
  o->transform().setPosition(transform().position());
  o->transform().setRotation(transform().rotation());
  ObjectSpawned.raise(o);
}

engine::SceneObject* RandomObjectSpawner::CreateObject() {
  if (templates.empty()) {
    engine::Log::error("RandomObjectSpawner on '" + gameObject().name() + "' has no templates");
    return nullptr;
  }
  // Spawns within the same millisecond tick get the same seed, and so the same pick from an
  // unchanged list.
  std::mt19937 generator(engine().tickMs());
  // The first draw, scaled to the count and truncated.
  const double unit = static_cast<double>(generator()) / 4294967296.0;
  // With 3 templates, a draw of 3000000000 gives about 0.698, then 2.095, so index 2. The clamp
  // below keeps the index in range.
  const size_t index = static_cast<size_t>(unit * static_cast<double>(templates.size()));
  return engine().instantiate(templates[index < templates.size() ? index : templates.size() - 1].name);
}

void ObjectPool::awake() {
  reserved_.clear();
  if (size < 1) engine::Log::error("ObjectPool on '" + gameObject().name() + "': size must be at least 1");
  for (int i = 0; i < size; ++i) {
    engine::SceneObject* copy = engine().instantiate(template_.name);
    if (!copy) break;  // the engine has logged why
    copy->setActive(false);
    reserved_.emplace_back(copy);
  }
}

engine::SceneObject* ObjectPool::CreateObject() {
  // Copies destroyed by something else drop out of the ring.
  while (!reserved_.empty() && !reserved_.front()) reserved_.pop_front();
  if (reserved_.empty()) {
    engine::Log::error("ObjectPool on '" + gameObject().name() + "' has no copies to hand out");
    return nullptr;
  }
  engine::Ref<engine::SceneObject> next = reserved_.front();
  reserved_.pop_front();
  // Activated while still at its old pose; SpawnObject() moves it after this returns.
  next->setActive(true);
  reserved_.push_back(next);
  return next.get();
}

}  // namespace cupful
