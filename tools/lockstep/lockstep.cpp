// Steps one Box2D world for N frames and prints a hash of every body's pose (position and angle,
// bit for bit) after each 1,000 frames and at the end. Built natively and for node
// (cupful_lockstep, cupful_lockstep.js): scripts/web-test checks that both print the same, so the
// two builds' physics agree pose for pose, frame after frame. The world keeps moving: shapes
// rain into 5 cups from spinning spawn points, some bodies are given turns and pushes, and a
// kinematic bar sweeps through the pile.
//
//   cupful_lockstep [FRAMES [EVERY [POSES]]]   (default 10,000 frames, a hash every 1,000;
//                                            POSES: every body's pose too, for finding where two
//                                            builds part)

#include <box2d/box2d.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../float_hash.h"

namespace {

void staticBox(b2World& world, float x, float y, float w, float h, float angle = 0) {
  b2BodyDef def;
  def.position.Set(x, y);
  def.angle = angle;
  b2PolygonShape shape;
  shape.SetAsBox(w / 2, h / 2);
  world.CreateBody(&def)->CreateFixture(&shape, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 10000;
  const long every = argc > 2 ? std::atol(argv[2]) : 1000;
  const bool poses = argc > 3;
  if (frames <= 0 || every <= 0) {
    std::fprintf(stderr, "usage: cupful_lockstep [FRAMES [EVERY [POSES]]]\n");
    return 2;
  }
  b2World world(b2Vec2(0.0f, -9.81f));
  for (int c = 0; c < 5; ++c) {
    const float cx = -8.0f + 4.0f * static_cast<float>(c);
    staticBox(world, cx, 0.0f, 3.2f, 0.2f);
    staticBox(world, cx - 1.5f, 2.0f, 0.2f, 4.0f);
    staticBox(world, cx + 1.5f, 2.0f, 0.2f, 4.0f);
    staticBox(world, cx + 0.3f, 7.0f, 0.8f, 0.15f, 0.6f);  // a peg over each cup
  }
  b2BodyDef barDef;
  barDef.type = b2_kinematicBody;
  barDef.position.Set(-10.0f, 3.0f);
  barDef.linearVelocity.Set(1.2f, 0.0f);
  barDef.angularVelocity = 0.7f;
  b2Body* bar = world.CreateBody(&barDef);
  b2PolygonShape barShape;
  barShape.SetAsBox(1.2f, 0.1f);
  bar->CreateFixture(&barShape, 1.0f);

  std::vector<b2Body*> bodies;
  uint32_t rng = 12345;
  // One draw per statement: the compilers evaluate a call's arguments in different orders.
  auto next = [&rng] {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<float>(rng >> 8) * 0x1p-24f;
  };
  FloatHash all;
  for (long f = 1; f <= frames; ++f) {
    if (f % 20 == 0 && bodies.size() < 400) {  // a new shape from a spinning spawn point
      b2BodyDef def;
      def.type = b2_dynamicBody;
      const float a = 0.01f * static_cast<float>(f);
      def.position.Set(-8.0f + 16.0f * next() + 0.3f * b2Rot(a).c, 9.0f + 0.3f * b2Rot(a).s);
      def.angle = 6.2831853f * next();
      def.angularVelocity = 4.0f * next() - 2.0f;
      b2Body* body = world.CreateBody(&def);
      const float half = 0.12f + 0.12f * next();
      b2FixtureDef fd;
      b2PolygonShape square;
      b2CircleShape circle;
      if (bodies.size() % 3 == 0) {
        circle.m_radius = half;
        fd.shape = &circle;
      } else {
        const float tall = 0.6f + 0.4f * next(), tilt = 0.3f * next();  // drawn in this order
        square.SetAsBox(half, half * tall, b2Vec2(0, 0), tilt);
        fd.shape = &square;
      }
      fd.density = 1;
      fd.friction = 0.4f;
      fd.restitution = 0.2f;
      body->CreateFixture(&fd);
      bodies.push_back(body);
    }
    if (f % 97 == 0 && !bodies.empty()) {  // a push and a turn for one body
      b2Body* b = bodies[static_cast<size_t>(f / 97) % bodies.size()];
      const float px = next() - 0.5f, py = 2.0f * next();
      b->ApplyLinearImpulseToCenter(b2Vec2(px, py), true);
      b->SetTransform(b->GetPosition(), b->GetAngle() + 0.5f);
    }
    if (f % 600 == 0) bar->SetLinearVelocity(-bar->GetLinearVelocity());
    world.Step(1.0f / 60.0f, 8, 3);
    for (b2Body* b : bodies) {
      all.add(b->GetPosition().x);
      all.add(b->GetPosition().y);
      all.add(b->GetAngle());
    }
    if (f % every == 0 || f == frames) {
      std::printf("frame %ld: %zu bodies, poses %016llx\n", f, bodies.size(), static_cast<unsigned long long>(all.h));
      if (poses)
        for (b2Body* b : bodies)
          std::printf("  %a %a %a\n", b->GetPosition().x, b->GetPosition().y, b->GetAngle());
    }
  }
  return 0;
}
