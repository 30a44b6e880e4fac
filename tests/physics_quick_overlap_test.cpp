// The trigger areas' quick overlap test: every answer it gives is the one Box2D's distance
// query gives, for areas and shapes of every kind, near the origin and far from it, with the
// shapes strewn around the areas and lined up just inside, on and just outside their edges.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <random>
#include <string>
#include <vector>

#include "platform/physics/quick_overlap.h"

using engine::physics_detail::AreaTest;
using engine::physics_detail::QuickOverlap;

namespace {

b2PolygonShape box(float hx, float hy) {
  b2PolygonShape s;
  s.SetAsBox(hx, hy);
  return s;
}

b2PolygonShape hexagon(float r) {
  b2Vec2 v[6];
  for (int i = 0; i < 6; ++i) v[i].Set(r * std::cos(1.047f * static_cast<float>(i)), r * std::sin(1.047f * static_cast<float>(i)));
  b2PolygonShape s;
  s.Set(v, 6);
  return s;
}

b2CircleShape circle(float r, b2Vec2 at = {0.0f, 0.0f}) {
  b2CircleShape s;
  s.m_radius = r;
  s.m_p = at;
  return s;
}

b2AABB boxOf(const b2Shape& s, const b2Transform& xf) {
  b2AABB b;
  s.ComputeAABB(&b, xf, 0);
  return b;
}

TEST(QuickOverlapTest, AgreesWithTheDistanceQueryWheneverItAnswers) {
  const b2PolygonShape wide = box(1.4f, 1.9f), hex = hexagon(1.2f);
  const b2CircleShape round = circle(1.3f, {0.2f, -0.1f});
  const b2PolygonShape smallBox = box(0.19f, 0.19f), sliver = box(0.6f, 0.02f);
  const b2CircleShape ball = circle(0.19f), dot = circle(0.004f);
  const b2Shape* areas[] = {&wide, &hex, &round};
  const b2Shape* others[] = {&smallBox, &sliver, &ball, &dot, &wide};
  struct Place {
    b2Vec2 at;
    float angle;
  };
  const Place places[] = {{{0.0f, 2.0f}, 0.0f}, {{-8.0f, 2.0f}, 0.4f}, {{4000.0f, -2500.0f}, -1.1f}};
  // Offsets from a side's line (outwards): inside, across the skin, on it, and just beyond.
  const float edges[] = {-0.3f, -0.011f, -0.01f, -1e-4f, -1e-6f, 0.0f, 1e-6f, 1e-4f, 1e-3f, 0.0099f, 0.01f, 0.0101f, 0.02f};

  std::mt19937 rng(19);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int answered[2] = {0, 0}, unsure = 0;
  for (const b2Shape* area : areas) {
    for (const Place& place : places) {
      b2Transform xa;
      xa.Set(place.at, place.angle);
      const b2AABB areaBox = boxOf(*area, xa);
      const AreaTest test(*area, xa, areaBox);
      const b2Vec2 half = 0.5f * (areaBox.upperBound - areaBox.lowerBound);
      for (const b2Shape* other : others) {
        for (int i = 0; i < 3000; ++i) {
          b2Transform xo;
          const float angle = i % 3 == 0 ? 0.0f : 3.2f * unit(rng);
          b2Vec2 at = place.at + b2Vec2(2.0f * half.x * unit(rng), 2.0f * half.y * unit(rng));
          if (i % 2 == 1) {
            // Lined up with a side of the area's box (that box is the area itself for an
            // upright box): the shape's own box edge at one of the offsets from it.
            xo.Set(b2Vec2(0.0f, 0.0f), angle);
            const b2AABB own = boxOf(*other, xo);
            const float off = edges[static_cast<size_t>(i / 2) % std::size(edges)];
            switch ((i / 2 / std::size(edges)) % 4) {
              case 0: at.x = areaBox.upperBound.x + off - own.lowerBound.x; break;
              case 1: at.x = areaBox.lowerBound.x - off - own.upperBound.x; break;
              case 2: at.y = areaBox.upperBound.y + off - own.lowerBound.y; break;
              default: at.y = areaBox.lowerBound.y - off - own.upperBound.y; break;
            }
          }
          xo.Set(at, angle);
          const b2AABB otherBox = boxOf(*other, xo);
          const bool touching = b2TestOverlap(area, 0, other, 0, xa, xo);
          const QuickOverlap quick = test.test(otherBox);
          if (quick == QuickOverlap::Unsure) {
            ++unsure;
          } else {
            ++answered[quick == QuickOverlap::Yes];
            ASSERT_EQ(quick == QuickOverlap::Yes, touching)
                << "area " << area->GetType() << " at " << place.at.x << ", " << place.at.y << "; shape " << other->GetType()
                << " at " << at.x << ", " << at.y << " turned " << angle;
          }
          // A shape whose box is apart from the area's and not a near miss never touches it.
          if (!b2TestOverlap(otherBox, areaBox) && !test.nearMiss(otherBox, engine::physics_detail::reach(otherBox))) {
            ASSERT_FALSE(touching) << "shape at " << at.x << ", " << at.y;
          }
        }
      }
    }
  }
  // It answers many cases itself, both ways, and leaves the close ones to the distance query.
  EXPECT_GT(answered[0], 10000);
  EXPECT_GT(answered[1], 2000);
  EXPECT_GT(unsure, 1000);
}

TEST(QuickOverlapTest, ClearCasesAndNearMisses) {
  const b2PolygonShape area = box(1.0f, 1.0f);
  b2Transform xa;
  xa.Set(b2Vec2(10.0f, 0.0f), 0.0f);
  const AreaTest test(area, xa, boxOf(area, xa));
  const b2CircleShape ball = circle(0.2f);
  auto at = [&](float x, float y) {
    b2Transform xo;
    xo.Set(b2Vec2(x, y), 0.0f);
    return boxOf(ball, xo);
  };
  EXPECT_EQ(test.test(at(10.0f, 0.0f)), QuickOverlap::Yes);     // deep inside
  EXPECT_EQ(test.test(at(13.0f, 0.0f)), QuickOverlap::No);      // far out
  EXPECT_EQ(test.test(at(11.1f, 0.0f)), QuickOverlap::Unsure);  // across the side
  // The area's box reaches 1.01 beyond its centre (the polygon's skin), the ball 0.2.
  const b2AABB justOut = at(11.2105f, 0.0f), wellOut = at(11.3f, 0.0f);
  EXPECT_FALSE(b2TestOverlap(justOut, test.box()));
  EXPECT_TRUE(test.nearMiss(justOut, engine::physics_detail::reach(justOut)));
  EXPECT_FALSE(test.nearMiss(wellOut, engine::physics_detail::reach(wellOut)));
}

}  // namespace
