#include "effects/motion.h"

#include <cmath>
#include <random>
#include <string>

#include "platform/log/log.h"
#include "platform/math/hash.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "util/math_utils.h"

namespace cupful {

namespace {

// The rigid body through which `who` moves its object, if it has one. Colliders without a body
// are static: moving them every frame wakes whatever rests on them and carries nothing, so that
// is worth a warning.
engine::Rigidbody2D* bodyToMove(engine::Component& who, const char* type) {
  engine::SceneObject& o = who.gameObject();
  if (auto* rb = o.getComponent<engine::Rigidbody2D>()) return rb;
  if (o.getComponentInChildren<engine::Collider>(true))
    engine::Log::warning(std::string(type) + " on '" + o.name() +
                         "': it moves colliders that have no Rigidbody2D (static ones); give its object a kinematic "
                         "Rigidbody2D so that what rests on it is carried");
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Mover

void Mover::start() {
  engine::Transform& t = transform();
  const float x = MathUtils::Random(swiftMinX, swiftMaxX);
  const float y = MathUtils::Random(swiftMinY, swiftMaxY);
  t.setPosition(t.position() + glm::vec3(x, y, 0.0f));  // a placement: the object is not moving yet
  originPos = t.position();
  speed = MathUtils::Random(minSpeed, maxSpeed);
  point = glm::vec3(MathUtils::Random(minX, maxX), MathUtils::Random(minY, maxY), 0.0f);
  destination = point;
  isMovingToDestination = true;
  bodyToMove(*this, "Mover");
  if (!(minSpeed > 0.0f && maxSpeed >= minSpeed && std::isfinite(maxSpeed))) {
    engine::Log::error("Mover on '" + gameObject().name() + "': minSpeed and maxSpeed must be numbers with 0 < minSpeed <= maxSpeed (they are " +
                       std::to_string(minSpeed) + " and " + std::to_string(maxSpeed) + "); it stays where it is");
    stuck_ = true;
  }
  if (!engine::Tweens::of(engine())) stuck_ = true;  // logged there
}

void Mover::update() {
  if (stuck_) return;
  engine::Transform& t = transform();
  // One tween at a time: the newest one is where the object is headed. (Tweens left running
  // would all write the position each frame, in pool order, and the object would shudder.)
  tween_.kill();
  tween_ = engine::Tweens::of(engine())->move(t, destination, 1.0f / speed).setAutoKill();
  const glm::vec3 d = t.position() - destination;
  if (glm::dot(d, d) < 0.1f) {
    destination = isMovingToDestination ? originPos : point;
    isMovingToDestination = !isMovingToDestination;
  }
}

// ---------------------------------------------------------------- Rotator

void Rotator::start() {
  speed = MathUtils::Random(minSpeed, maxSpeed);
  if (_sign) speed *= static_cast<float>(MathUtils::RandomSign());
  body_ = bodyToMove(*this, "Rotator");
  angle_ = transform().eulerAngles().z;
}

void Rotator::update() {
  const float turn = speed * engine().time().deltaTime();
  if (engine::Rigidbody2D* rb = body_.get()) {
    angle_ = std::remainder(angle_ + turn, 360.0f);
    rb->moveRotation(angle_);
  } else {
    transform().rotate({0.0f, 0.0f, turn});
  }
}

// ---------------------------------------------------------------- random size and colour

void Scaler::start() { transform().setLocalScale(glm::vec3(MathUtils::Random(minScale, maxScale))); }

void RandomScaleOnStart::start() {
  const glm::vec3 v = MathUtils::Random(minScale, maxScale);  // drawn also when uniform
  if (isUniform) transform().setLocalScale(glm::vec3(MathUtils::Random(minScale.x, maxScale.x)));
  else transform().setLocalScale(v);
}

void RandomColorOnStart::start() {
  if (colors.empty()) return;
  auto* sprite = getComponent<engine::SpriteRenderer>();
  if (!sprite) {
    engine::Log::warning("RandomColorOnStart on '" + gameObject().name() + "': its object has no SpriteRenderer to tint");
    return;
  }
  // A generator of its own, seeded from the millisecond clock and the object, so that objects
  // starting in the same frame do not all draw the same colour.
  std::mt19937 generator(engine().tickMs() ^ engine::mixBits(static_cast<uint32_t>(gameObject().creationIndex())));
  std::uniform_int_distribution<size_t> pick(0, colors.size() - 1);
  sprite->setTintColor(colors[pick(generator)]);
}

}  // namespace cupful
