#pragma once
// A launch pad: a trigger area that throws every dynamic body entering it upwards, and a blast
// that pushes away what lies around it. The example of docs/physics.md; tests/physics_test.cpp
// builds and plays it.

#include <glm/glm.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"

namespace example {

class LaunchPad final : public engine::Component {
 public:
  float impulse = 4.0f;  // N·s, upwards, given to each body that enters

  // Called by the physics step for every collider that starts overlapping the pad's trigger.
  void onTriggerEnter(engine::Collider& other) override {
    engine::Rigidbody2D* body = other.attachedRigidbody();
    if (body && body->type() == engine::BodyType::Dynamic) body->addImpulse({0.0f, impulse});
  }

  // Pushes every dynamic body with a solid shape within `radius` away from the pad during the
  // next step, harder the nearer it is. Returns how many shapes were pushed.
  int blast(float radius, float force) {
    engine::Physics2D* physics = engine().get<engine::Physics2D>();
    if (!physics) return 0;
    const glm::vec2 here(transform().position());
    int pushed = 0;
    for (engine::Collider* c : physics->overlapCircle(here, radius)) {
      engine::Rigidbody2D* body = c->attachedRigidbody();
      if (!body || body->type() != engine::BodyType::Dynamic || c->isTrigger()) continue;
      const glm::vec2 away = glm::vec2(c->transform().position()) - here;
      const float d = glm::length(away);
      if (d > 1e-4f) body->addForce(away / d * force * (1.0f - d / radius));
      ++pushed;
    }
    return pushed;
  }
};

}  // namespace example
