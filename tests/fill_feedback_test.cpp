#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cups/cup_calculators.h"
#include "cups/cup_text.h"
#include "cups/fill_feedback.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/tween/tweens.h"
#include "platform/ui/graphic.h"
#include "shapes/shape.h"

using cupful::CupSquareCalculator;
using engine::SceneObject;

namespace {

// Frames of 0.02 s, tweens, and cups made in code whose counted area the test writes.
struct Feedback {
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
  engine::Tweens& tweens = eng.emplace<engine::Tweens>(eng);

  CupSquareCalculator& cup(float required) {
    auto& c = eng.scene().createObject("cup").addComponent<CupSquareCalculator>();
    c.precalculatedCupSquare = required;
    return c;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  // An ordinary cup at (2, 1) whose 4 × 4 inside shakes for 0.2 s by 0.3 units per entry
  // (needs a Physics2D).
  cupful::ShakeOnShapeEnter& shakingCup() {
    SceneObject& cupObject = eng.scene().createObject("cup");
    cupObject.transform().setPosition({2, 1, 0});
    auto& inside = cupObject.addComponent<engine::BoxCollider2D>();
    inside.setTrigger(true);
    inside.setSize({4, 4});
    cupObject.addComponent<CupSquareCalculator>().precalculatedCupSquare = 100;
    auto& shake = cupObject.addComponent<cupful::ShakeOnShapeEnter>();
    shake.shakeDuration = 0.2f;
    shake.shakeStrength = 0.3f;
    return shake;
  }
  // A kinematic shape far from the cup, to be moved into it.
  SceneObject& waitingShape() {
    SceneObject& s = eng.scene().createObject("s");
    s.transform().setPosition({20, 0, 0});
    s.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
    s.addComponent<engine::BoxCollider2D>().setSize({0.2f, 0.2f});
    s.addComponent<cupful::PrecalculatedShapeSquare>();
    s.addComponent<cupful::Shape>();
    return s;
  }
};

}  // namespace

// ---------------------------------------------------------------- the bar

TEST(SquareBar, EasesTowardsTheFilledShareAfterItsDelay) {
  // Required 4 and 6, counted 4 and 3: the target is 0.7. With fillAnimSpeed 5 and frames of
  // 0.02 s each frame closes 10 % of the gap, on every axis; depth eases towards 0.
  Feedback f;
  f.cup(4).ShapesSquare(4);
  f.cup(6).ShapesSquare(3);
  SceneObject& fill = f.eng.scene().createObject("fill");
  fill.transform().setLocalScale({0, 1, 1});
  auto& bar = f.eng.scene().createObject("bar").addComponent<cupful::SquareBar>();
  bar.barFill = &fill;
  bar.fillAnimSpeed = 5;
  bar.checkDelay = 0.1;
  f.frames(6);  // collected 0.1 s after its first frame, at the end of the sixth
  EXPECT_EQ(fill.transform().localScale(), glm::vec3(0, 1, 1));
  f.frames(1);
  EXPECT_NEAR(fill.transform().localScale().x, 0.07f, 1e-6);
  EXPECT_NEAR(fill.transform().localScale().z, 0.9f, 1e-6);
  f.frames(1);
  EXPECT_NEAR(fill.transform().localScale().x, 0.07f + 0.063f, 1e-6);
  EXPECT_NEAR(fill.transform().localScale().y, 1, 1e-6);
  EXPECT_NEAR(bar.DesiredScale().x, 0.7f, 1e-6);
}

TEST(SquareBar, NeverPassesFullAndNeverGoesDownWithAnOpenCup) {
  struct Case {
    bool openCup;
    float counted, afterDrop;  // in the one ordinary cup, required 10
    float expected;            // where the bar settles after the drop
  };
  const Case cases[] = {
      {false, 5, 2, 0.2f},
      {true, 5, 2, 0.5f},    // stays up
      {false, 15, 15, 1},    // overfilled: at most full
      {true, 3, 6, 0.6f},    // rising is fine
  };
  for (const Case& c : cases) {
    Feedback f;
    CupSquareCalculator& cup = f.cup(10);
    if (c.openCup) f.eng.scene().createObject("open").addComponent<cupful::CupExpandedSquareCalculator>();
    SceneObject& fill = f.eng.scene().createObject("fill");
    fill.transform().setLocalScale({0, 1, 1});
    auto& bar = f.eng.scene().createObject("bar").addComponent<cupful::SquareBar>();
    bar.barFill = &fill;
    bar.checkDelay = 0;
    cup.ShapesSquare(c.counted);
    f.frames(200);
    EXPECT_EQ(bar.IsFreedomCup(), c.openCup);
    cup.ShapesSquare(c.afterDrop);
    f.frames(200);
    EXPECT_NEAR(fill.transform().localScale().x, c.expected, 1e-3) << c.openCup << " " << c.counted;
  }
}

// ---------------------------------------------------------------- a cup's own gauge

namespace {

// A cup of area 4 that needs half of it (2), and a gauge under it: a 2 × 4 box centred on the
// gauge, a fill, a surface line, one mark and a check mark. It finds the cup above itself.
struct Gauge {
  Feedback f;
  CupSquareCalculator& cup = f.cup(4);
  SceneObject& object = f.eng.scene().createObject("gauge");
  engine::SpriteRenderer& fill = sprite("fill", engine::Color(0.2f, 0.6f, 1, 0.3f));
  engine::SpriteRenderer& surface = sprite("surface", engine::Color(0.6f, 0.8f, 1, 0.8f));
  engine::SpriteRenderer& mark = sprite("mark", engine::Color(1, 0.7f, 0.2f, 1));
  SceneObject& check = f.eng.scene().createObject("check");
  cupful::CupFillGauge& gauge = object.addComponent<cupful::CupFillGauge>();

  explicit Gauge(float fillAnimSpeed = 1000) {
    cup.squareFactor = 0.5f;
    object.transform().setParent(&cup.gameObject());
    check.transform().setParent(&object);
    check.setActive(false);
    gauge.fill = &fill;
    gauge.surface = &surface;
    gauge.marks = {&mark};
    gauge.fullMarker = &check;
    gauge.size = {2, 4};
    gauge.fillAnimSpeed = fillAnimSpeed;
  }
  engine::SpriteRenderer& sprite(const char* name, engine::Color color) {
    SceneObject& o = f.eng.scene().createObject(name);
    o.transform().setParent(&object);
    auto& s = o.addComponent<engine::SpriteRenderer>();
    s.size = glm::vec2(2, 4);
    s.color = color;
    return s;
  }
};

}  // namespace

TEST(CupFillGauge, RisesWithTheCountedAreaToTheMarkWhereTheCupIsFull) {
  // The fill's height is the counted area's share of the cup's area (4), so it meets the mark,
  // at squareFactor (0.5) of the box, exactly at the required area (2) and never passes it.
  struct Case {
    float stored;
    float height;  // of the fill, 0: not drawn
    bool full;
  };
  const Case cases[] = {
      {1, 1, false}, {2, 2, true}, {5, 2, true}, {1.5f, 1.5f, false}, {-1, 0, false}, {0, 0, false},
  };
  Gauge g;
  g.f.frames(1);
  EXPECT_FLOAT_EQ(g.mark.transform().localPosition().y, 0);  // half-way up the 4-unit box
  for (const Case& c : cases) {
    g.cup.ShapesSquare(c.stored);
    g.f.frames(1);
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(g.fill.enabled(), c.height > 0);
    EXPECT_EQ(g.surface.enabled(), c.height > 0);
    if (c.height > 0) {
      EXPECT_NEAR(g.fill.size->y, c.height, 1e-4);
      EXPECT_FLOAT_EQ(g.fill.size->x, 2);  // its width stays as authored
      EXPECT_NEAR(g.fill.transform().localPosition().y, -2 + c.height / 2, 1e-4);  // standing on the bottom
      EXPECT_NEAR(g.surface.transform().localPosition().y, -2 + c.height, 1e-4);
    }
    const engine::Color green = g.gauge.fullColor;
    EXPECT_EQ(g.fill.color, c.full ? green.withAlpha(0.3f) : engine::Color(0.2f, 0.6f, 1, 0.3f));
    EXPECT_EQ(g.mark.color, c.full ? green : engine::Color(1, 0.7f, 0.2f, 1));
    EXPECT_EQ(g.check.activeSelf(), c.full);
  }
  EXPECT_EQ(g.gauge.cup.get(), &g.cup);  // found above itself
}

TEST(CupFillGauge, EasesTowardsItsLevel) {
  // fillAnimSpeed 5 and frames of 0.02 s: each frame closes 10 % of the gap. It starts where
  // the cup already stands.
  Gauge g(5);
  g.cup.ShapesSquare(1);
  g.f.frames(1);
  EXPECT_FLOAT_EQ(g.gauge.ShownLevel(), 0.25f);
  g.cup.ShapesSquare(2);
  g.f.frames(1);
  EXPECT_NEAR(g.gauge.ShownLevel(), 0.275f, 1e-6);
  g.f.frames(300);
  EXPECT_FLOAT_EQ(g.gauge.ShownLevel(), 0.5f);
}

// ---------------------------------------------------------------- the points text

TEST(ShapePointsText, GainsAreRoundedHalfToEvenAndBelowOneShownToOneDecimal) {
  struct Case {
    double gain;
    const char* text;
    bool small;
  };
  const Case cases[] = {
      {1, "+1", false},     {0.5, "+0.5", true},  {2.5, "+2", false}, {3.5, "+4", false},
      {3.4, "+3", false},   {0.46, "+0.5", true}, {0.97, "+1", true}, {0.25, "+0.2", true},
      {0.35, "+0.4", true}, {0.05, "+0", true},   {12.6, "+13", false},
  };
  for (const Case& c : cases) {
    const cupful::PointsLabel label = cupful::FormatPointsGain(c.gain);
    EXPECT_EQ(label.text, c.text) << c.gain;
    EXPECT_EQ(label.small, c.small) << c.gain;
  }
}

TEST(ShapePointsText, ShowsEachFramesGainOfTheTotalAndReplaysItsTweens) {
  Feedback f;
  CupSquareCalculator& a = f.cup(10);
  CupSquareCalculator& b = f.cup(10);
  SceneObject& o = f.eng.scene().createObject("points");
  auto& label = o.addComponent<engine::Text>();
  auto& points = o.addComponent<cupful::ShapePointsText>();
  points.fadeInAnimId = "FadeIn";
  points.normalFontSize = 60;
  points.smallFontSize = 30;
  engine::Tween fadeIn = f.tweens.fade(label, 0, 0.04f).setId("FadeIn");
  f.frames(5);
  ASSERT_TRUE(fadeIn.isComplete());
  CupSquareCalculator& late = f.cup(10);  // made after the first frame: not summed

  struct Step {
    float addA, addB;  // binary fractions, so every sum is exact
    const char* text;  // nullptr: nothing shown
    float fontSize;
  };
  const Step steps[] = {
      {3.25f, 0, "+3", 60},
      {0.375f, 0, "+0.4", 30},      // 3.75 tenths → 4
      {-2, 0, nullptr, 0},          // a drop shows nothing
      {1 / 256.0f, 0, nullptr, 0},  // below 0.01 in one frame...
      {1 / 256.0f, 0, nullptr, 0},  // ...and the next frame compares with the last one
      {1, 1.5f, "+2", 60},          // both cups in one frame: 2.5 → 2
      {8, 0, "+7", 60},             // a is capped at 10: the gain is 10 − 2.6328125
  };
  std::string shown = label.text;
  float size = label.fontSize;
  for (const Step& s : steps) {
    a.ShapesSquare(a.StoredSquare() + s.addA);
    b.ShapesSquare(b.StoredSquare() + s.addB);
    late.ShapesSquare(late.StoredSquare() + 1);
    f.frames(1);
    if (s.text) {
      shown = s.text;
      size = s.fontSize;
    }
    const auto step = &s - steps;
    EXPECT_EQ(label.text, shown) << "step " << step;
    EXPECT_EQ(label.fontSize, size) << "step " << step;
    EXPECT_EQ(fadeIn.isPlaying(), s.text != nullptr) << "step " << step;
    f.frames(4);
  }
  EXPECT_EQ(points.LastShapePoints(), 10 + 1.5f);
}

// ---------------------------------------------------------------- the cup's shake

TEST(ShakeOnShapeEnter, EachEnteringShapeShakesTheCupWhichEndsWhereItStood) {
  for (int entries : {1, 2}) {
    Feedback f;
    f.eng.emplace<engine::Physics2D>();
    SceneObject& cupObject = f.shakingCup().gameObject();
    std::vector<SceneObject*> shapes;
    for (int i = 0; i < entries; ++i) shapes.push_back(&f.waitingShape());
    f.frames(1);
    float largest = 0;
    for (int i = 0; i < entries; ++i) {
      shapes[i]->transform().setPosition({2, 1, 0});
      for (int k = 0; k < 4; ++k) {
        f.frames(1);
        largest = std::max(largest, glm::length(glm::vec2(cupObject.transform().position()) - glm::vec2(2, 1)));
      }
    }
    EXPECT_GT(largest, 0.01f) << entries;
    f.frames(20);
    EXPECT_EQ(cupObject.transform().position(), glm::vec3(2, 1, 0)) << entries << " shake(s)";
  }
}

TEST(ShakeOnShapeEnter, WithATargetOnlyTheTargetShakesAndTheWallsStayPut) {
  // A cup whose drawing is a child apart from its wall: the drawing shakes, the cup's object
  // and the wall's static body never move, and a second shape restarts the shake cleanly.
  Feedback f;
  f.eng.emplace<engine::Physics2D>();
  auto& shake = f.shakingCup();
  SceneObject& cupObject = shake.gameObject();
  SceneObject& wall = f.eng.scene().createObject("wall", &cupObject);
  wall.transform().setLocalPosition({0, -2, 0});
  wall.addComponent<engine::BoxCollider2D>().setSize({4, 0.2f});
  SceneObject& look = f.eng.scene().createObject("look", &cupObject);
  look.transform().setLocalPosition({0, 0.5f, 0});
  shake.shakeTarget = &look;
  std::vector<SceneObject*> shapes = {&f.waitingShape(), &f.waitingShape()};
  f.frames(1);
  const uint64_t wallStamp = wall.transform().changeStamp(), cupStamp = cupObject.transform().changeStamp();
  float largest = 0;
  for (SceneObject* s : shapes) {
    s->transform().setPosition({2, 1, 0});
    for (int k = 0; k < 4; ++k) {
      f.frames(1);
      largest = std::max(largest, glm::length(glm::vec2(look.transform().localPosition()) - glm::vec2(0, 0.5f)));
    }
  }
  EXPECT_GT(largest, 0.01f);
  EXPECT_EQ(cupObject.transform().changeStamp(), cupStamp);
  EXPECT_EQ(wall.transform().changeStamp(), wallStamp);
  f.frames(20);
  EXPECT_EQ(look.transform().localPosition(), glm::vec3(0, 0.5f, 0));
}

// ---------------------------------------------------------------- throw feedback

TEST(ThrowFeedback, AThrownShapeBurstsInItsColourAtItsScaleAndPlaysItsSoundOnce) {
  for (bool grows : {true, false}) {
    Feedback f;
    f.eng.emplace<engine::Physics2D>();
    auto& audio = f.eng.emplace<engine::Audio>(f.eng.time());
    audio.addSilentClip("throw", 1);
    SceneObject& burst = f.eng.scene().createObject("burst");
    auto& particles = burst.addComponent<engine::ParticleSystem>();
    particles.count = 12;
    SceneObject& s = f.eng.scene().createObject("shape");
    s.setActive(false);
    s.transform().setLocalScale({2, 2, 1});
    s.addComponent<engine::SpriteRenderer>().color = engine::Color(0.9f, 0.2f, 0.1f);
    s.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
    s.addComponent<cupful::Shape>();
    if (grows) s.addComponent<cupful::ShapeGrow>();
    auto& sound = s.addComponent<engine::AudioSource>();
    sound.setClip("throw");
    s.addComponent<cupful::PlayParticlesOnShapeThrow>().throwParticles = &particles;
    s.addComponent<cupful::PlaySoundOnShapeThrow>().audioSource = &sound;
    s.setActive(true);

    f.frames(3);  // nothing is pressed: thrown in its second frame
    EXPECT_EQ(particles.aliveCount(), grows ? 12u : 0u) << grows;
    EXPECT_EQ(sound.isPlaying(), grows);
    if (!grows) continue;
    EXPECT_EQ(burst.transform().localScale(), glm::vec3(2, 2, 1));
    EXPECT_EQ(particles.startColor.r, 0.9f);
    EXPECT_EQ(particles.startColor.g, 0.2f);
    EXPECT_EQ(particles.particles()[0].color.b, 0.1f);
    f.frames(3);
    EXPECT_EQ(particles.aliveCount(), 12u) << "one burst";
  }
}
