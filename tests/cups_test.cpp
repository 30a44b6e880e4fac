/*
 * Builds small scenes in code and checks how cups count area, how the fill line ends a level, and
 * when a level is won. Field holds the engine, physics, queued input, state machine and money
 * store; OpenField adds a floor, a spawner and an open cup. The tests move shapes by setting
 * positions, run whole frames so that physics notices the crossings, then read areas, events,
 * state and money. Some write a cup's area directly to leave physics out of the case. Fixed frame
 * durations make the clock predictable, so a shape has to be moved in the frame before the one in
 * which it should enter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/game_state_machine.h"
#include "cups/cup_calculators.h"
#include "cups/cup_text.h"
#include "cups/fill_feedback.h"
#include "cups/register.h"
#include "cups/win_rules.h"
#include "levels/level_seams.h"
#include "levels/player_db.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/data/scene_files.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/render/particle_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/graphic.h"
#include "shapes/shape.h"
#include "shapes/spawner.h"
#include "test_support.h"

using cupful::BaseCupSquareCalculator;
using cupful::CheckFullLine;
using cupful::CupExpandedSquareCalculator;
using cupful::CupSquareCalculator;
using cupful::GameState;
using engine::SceneObject;
using testing::ElementsAre;
using testing::Pointwise;
using testing::FloatEq;
using testing_support::stage;

namespace {

// An area that the test sets: the cups read it at each crossing.
struct FixedArea : engine::Component, cupful::IHaveSquare {
  float area = 1;
  float Area() const override { return area; }
};

// A level's play field in code: physics, queued input, a state machine in Running, money in an
// in-memory store, and builders for cups (static walls and a trigger for the inside), the fill
// line and shapes (kinematic, or dynamic; optionally with ShapeGrow so that they count as held
// until released). Shapes are moved by code into and out of the trigger areas.
struct Field {
  // Held here as well as by the engine, so that a derived fixture can still add templates after
  // the engine has been given the source.
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  // Must stay above the references below: members are initialised in declaration order, and their
  // initialisers all call into this engine.
  engine::Engine eng;
  engine::Input& input = eng.emplace<engine::Input>();
  engine::Physics2D& physics = eng.emplace<engine::Physics2D>();
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  // Does not own the backend: the input takes it over in the constructor, and tests use this
  // pointer to queue presses and releases.
  engine::QueuedInputBackend* queue = nullptr;
  cupful::GameStateMachine& machine = eng.scene().createObject("machine").addComponent<cupful::GameStateMachine>();
  cupful::PlayerDB& db = eng.scene().createObject("db").addComponent<cupful::PlayerDB>();

  // Tests that compare exact times pass 0.25, which binary floating point holds exactly, so sums
  // of frames carry no rounding error; 1/60 does carry one.
  explicit Field(double dt = 1.0 / 60.0) : eng(std::make_unique<engine::FixedClock>(dt)) {
    eng.setSceneSource(source);
    auto q = std::make_unique<engine::QueuedInputBackend>();
    // The raw pointer has to be taken before the move, which leaves q empty.
    queue = q.get();
    input.setBackend(std::move(q));
    machine.CurrentState(GameState::Running);
  }

  void wall(SceneObject& parent, glm::vec2 at, glm::vec2 size) {
    SceneObject& w = eng.scene().createObject("wall", &parent);
    // The position is local to the parent, so the walls of a cup follow when the cup moves.
    w.transform().setLocalPosition({at, 0});
    w.addComponent<engine::BoxCollider2D>().setSize(size);
  }
  // A 2 × 2 cup centred on `at`, open at the top.
  CupSquareCalculator& cup(const std::string& name, glm::vec2 at, float area, float factor = 1) {
    SceneObject& o = eng.scene().createObject(name);
    o.transform().setPosition({at, 0});
    // The floor's top edge lies at −1.1 + 0.1 = −1 and the side walls' inner edges at ±1, so the
    // walls enclose exactly the 2 × 2 trigger. The side walls reach up to 1.2, a little above the
    // trigger's top at 1.
    wall(o, {0, -1.1f}, {2.4f, 0.2f});
    wall(o, {-1.1f, 0}, {0.2f, 2.4f});
    wall(o, {1.1f, 0}, {0.2f, 2.4f});
    auto& inside = o.addComponent<engine::BoxCollider2D>();
    inside.setTrigger(true);
    inside.setSize({2, 2});
    auto& c = o.addComponent<CupSquareCalculator>();
    // The area that a cup can count is this value times the factor: 10 with 0.8 gives 8.
    c.precalculatedCupSquare = area;
    c.squareFactor = factor;
    return c;
  }
  CheckFullLine& line(glm::vec2 at, glm::vec2 size, double checkTime) {
    SceneObject& o = eng.scene().createObject("line");
    o.transform().setPosition({at, 0});
    auto& box = o.addComponent<engine::BoxCollider2D>();
    box.setTrigger(true);
    box.setSize(size);
    auto& l = o.addComponent<CheckFullLine>();
    l.checkTime = checkTime;
    return l;
  }
  // Static and working on any object, so that it can also fill the staged copies which OpenField's
  // template makes.
  static void makeShape(SceneObject& o, float area, bool kinematic, bool grows, glm::vec2 size) {
    o.addComponent<engine::Rigidbody2D>().setBodyType(kinematic ? engine::BodyType::Kinematic : engine::BodyType::Dynamic);
    o.addComponent<engine::BoxCollider2D>().setSize(size);
    o.addComponent<FixedArea>().area = area;
    o.addComponent<cupful::Shape>();
    if (grows) {
      auto& g = o.addComponent<cupful::ShapeGrow>();
      // With both speeds at 0 the shape keeps the size and angle given by the test, and only the
      // held or thrown state of ShapeGrow matters.
      g.growSpeed = 0;
      g.rotSpeed = 0;
    }
  }
  SceneObject& shape(const std::string& name, glm::vec2 at, float area, bool kinematic = true, bool grows = false,
                     glm::vec2 size = {0.5f, 0.5f}) {
    SceneObject& o = eng.scene().createObject(name);
    // The object is inactive while it is put together, so it joins the scene only with its
    // position, body and area in place. Otherwise it could be noticed at the origin, where many
    // tests put a cup.
    o.setActive(false);
    o.transform().setPosition({at, 0});
    makeShape(o, area, kinematic, grows, size);
    o.setActive(true);
    return o;
  }
  // Jumps there without passing the space between. Triggers notice the change in the next frame,
  // so a frame has to run before the effect is checked.
  static void moveTo(SceneObject& o, glm::vec2 at) { o.transform().setPosition({at, 0}); }
  static cupful::Shape* shapeOf(SceneObject& o) { return o.getComponent<cupful::Shape>(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  // Runs frames until the game clock reaches `t` (within rounding).
  void until(double t) {
    while (eng.time().time() < t - 1e-9) eng.frame();
  }
  double now() const { return eng.time().time(); }
};

}  // namespace

// ---------------------------------------------------------------- area accounting

TEST(CupAreas, CountedAreaIsCappedAndChangesReportStoredDifferences) {
  Field f;
  // The cap is 10 × 0.8 = 8.
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 10, 0.8f);
  EXPECT_FLOAT_EQ(cup.CupSquare(), 8);
  std::vector<float> deltas;
  int enters = 0;
  cup.ScoreChanged.subscribe([&](float d) { deltas.push_back(d); });
  cup.ShapeEnter.subscribe([&] { ++enters; });
  SceneObject& s5 = f.shape("s5", {10, 0}, 5);
  SceneObject& s4 = f.shape("s4", {10, 3}, 4);
  SceneObject& s2 = f.shape("s2", {10, 6}, 2);
  SceneObject& plain = f.eng.scene().createObject("no area");  // a body without an area is ignored
  plain.transform().setPosition({10, 9, 0});
  plain.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
  plain.addComponent<engine::BoxCollider2D>();
  f.frames(2);

  struct Step {
    SceneObject* what;
    glm::vec2 to;
    float stored, counted;
  };
  // Each crossing starts from the counted area, not the stored one, and the result is stored
  // uncapped. With s4 in, 9 is stored and 8 counted; s2 then gives 8 + 2 = 10, and s5 leaving
  // gives 8 − 5 = 3, although 4 + 2 = 6 is still inside.
  const Step steps[] = {
      {&s5, {-0.5f, 0}, 5, 5},
      {&s4, {0.5f, 0}, 9, 8},     // stored over the cap, counted at the cap
      {&s2, {0, 0.5f}, 10, 8},    // 8 + 2, not 9 + 2
      {&plain, {0, -0.5f}, 10, 8},
      {&s5, {10, 0}, 3, 3},       // 8 − 5: the overflow is forgotten
  };
  for (const Step& s : steps) {
    Field::moveTo(*s.what, s.to);
    f.frames(1);
    EXPECT_FLOAT_EQ(cup.StoredSquare(), s.stored) << s.what->name();
    EXPECT_FLOAT_EQ(cup.ShapesSquare(), s.counted) << s.what->name();
  }
  // The deltas are differences between stored values: 0 to 5, 5 to 9, 9 to 10 and 10 to 3. The
  // body without an area adds no entry.
  EXPECT_THAT(deltas, Pointwise(FloatEq(), std::vector<float>{5, 4, 1, -7}));
  // Neither the body without an area nor the shape that leaves raises the enter event.
  EXPECT_EQ(enters, 3);
  EXPECT_THAT(cup.Shapes(), ElementsAre(Field::shapeOf(s4), Field::shapeOf(s2)));
}

TEST(CupAreas, AShapeGivesBackTheAreaItBroughtIn) {
  // A shape still growing enters with its area then; leaving, it takes back what it brought,
  // so a cup it passed through counts nothing (not the growth it made on the way).
  Field f;
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 10);
  SceneObject& s = f.shape("s", {10, 0}, 2);
  f.frames(1);
  Field::moveTo(s, {0, 0});
  f.frames(1);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 2);
  // Grows the area while the shape lies in the cup. Leaving has to take off the 2 that it brought;
  // taking off 3 would end at −1.
  s.getComponent<FixedArea>()->area = 3;
  f.frames(3);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 2);  // nothing is recounted in between
  Field::moveTo(s, {10, 0});
  f.frames(1);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 0);
  Field::moveTo(s, {0, 0});  // back in: it counts with its area now
  f.frames(1);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 3);
}

TEST(CupAreas, WritesWithinAMillionthAreNotChanges) {
  struct Case {
    float stored, written;
    bool raised;
  };
  // The limit scales with the larger of the two values. At 1e6 it is about 1, so a step of 0.5
  // stays silent and a step of 2 is reported; at 1 a step of 1e-5 is already ten times the limit.
  const Case cases[] = {
      {0, 0, false},
      {1, 1 + 1e-7f, false},
      {1, 1.00001f, true},
      {1e6f, 1e6f + 0.5f, false},  // relative to the larger magnitude
      {1e6f, 1e6f + 2, true},
      {0, 1e-30f, true},           // the absolute floor is far below any real area
      {-3, -3, false},
  };
  for (const Case& c : cases) {
    engine::Engine eng;
    auto& cup = eng.scene().createObject("cup").addComponent<CupSquareCalculator>();
    // Above every value written here, so the cap plays no part.
    cup.precalculatedCupSquare = 1e7f;
    // Written before the subscription, so that setting up the starting value is not counted as a
    // change.
    cup.ShapesSquare(c.stored);
    int raised = 0;
    cup.ScoreChanged.subscribe([&](float) { ++raised; });
    cup.ShapesSquare(c.written);
    EXPECT_EQ(raised, c.raised ? 1 : 0) << c.stored << " → " << c.written;
    // Compared exactly: a write too small to be reported must still replace the old value.
    EXPECT_EQ(cup.StoredSquare(), c.written);  // stored in every case
  }
}

TEST(CupAreas, FullReportWaitsForRestAndAnEmptyFillLineAndComesOnce) {
  Field f;
  // The 100 seconds are far longer than the test runs, so the blocker can wait in the line without
  // losing the level.
  CheckFullLine& line = f.line({0, 4}, {6, 1}, 100);
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 1);
  int reports = 0;
  cup.IsFull.subscribe([&] { ++reports; });
  SceneObject& blocker = f.shape("blocker", {0, 4}, 0.5f);  // waits in the fill line
  // The press comes before the growing shape exists, so that the shape counts as held from its
  // start until the release below.
  f.queue->press({10, 10});
  SceneObject& held = f.shape("held", {0, 0}, 2, true, true);
  // The cup holds 2 of a capacity of 1 by now, but the held shape and the blocker each stand
  // against the report.
  f.frames(10);
  EXPECT_EQ(line.ShapesNumber(), 1);
  EXPECT_TRUE(Field::shapeOf(held)->IsMoving());  // held: moving though at rest
  EXPECT_EQ(reports, 0);

  f.queue->release({10, 10});  // thrown: falls to the floor of the cup
  f.frames(2);
  EXPECT_TRUE(held.getComponent<cupful::ShapeGrow>()->IsThrown());
  int framesToRest = 0;
  // The limit of 300 frames, 5 seconds, makes a shape that does not settle fail at the assertion
  // below instead of looping forever.
  while (Field::shapeOf(held)->IsMoving() && framesToRest < 300) {
    EXPECT_EQ(reports, 0);
    f.frames(1);
    ++framesToRest;
  }
  ASSERT_FALSE(Field::shapeOf(held)->IsMoving());
  // Shows that the loop body ran, so the absence of a report was checked at least once while the
  // shape was falling.
  EXPECT_GT(framesToRest, 0);
  // The shape rests from here on, which leaves the blocker as the only reason for silence.
  f.frames(5);
  EXPECT_EQ(reports, 0) << "the fill line still holds a shape";

  Field::moveTo(blocker, {10, 10});
  f.frames(1);
  EXPECT_EQ(line.ShapesNumber(), 0);
  EXPECT_EQ(reports, 1) << "in the first frame after the line empties";
  EXPECT_TRUE(cup.WasFull());

  // More shapes in and out: never a second report.
  SceneObject& more = f.shape("more", {0.5f, 0.3f}, 3);
  // The second shape enters a cup that has already reported; neither its coming nor its going may
  // raise the event again.
  f.frames(3);
  Field::moveTo(more, {10, 0});
  f.frames(3);
  EXPECT_EQ(reports, 1);
}

// A kinematic cup moved through its rigid body every frame, taking the shapes that enter it as
// children: what lies in it rides along, keeps counting, counts as at rest while the cup moves,
// and a shape dropped into the moving cup fills it.
TEST(CupAreas, MovingCupCarriesItsShapesAndReportsFullOnTheMove) {
  Field f;
  // The capacity is 2, so the two shapes of area 1 fill it only together.
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 2);
  SceneObject& cupObject = cup.gameObject();
  auto& body = cupObject.addComponent<engine::Rigidbody2D>();
  body.setBodyType(engine::BodyType::Kinematic);
  cupObject.addComponent<cupful::CupParenting>();
  int reports = 0;
  cup.IsFull.subscribe([&] { ++reports; });
  SceneObject& first = f.shape("first", {0.4f, 0.3f}, 1, false);
  // One and a half seconds for the first shape to fall, settle and become a child of the cup; the
  // assertions below make sure of this before the cup starts to move.
  f.frames(90);
  ASSERT_EQ(first.transform().parent(), &cupObject);
  ASSERT_FALSE(Field::shapeOf(first)->IsMoving());
  ASSERT_FLOAT_EQ(cup.ShapesSquare(), 1);
  // The cup still stands at x = 0, so this is the shape's distance from the cup's centre.
  const float offset = first.transform().position().x;

  // Speeds up at 1 unit/s² to 1 unit/s, then keeps going.
  auto cupX = [](double t) { return static_cast<float>(t < 1 ? 0.5 * t * t : t - 0.5); };
  // Start of the motion that cupX describes. Its two branches meet at t = 1 with position 0.5 and
  // speed 1, so the cup gets no jolt there that could throw the shape out.
  const double t0 = f.now();
  // Can be called repeatedly and continues the same motion, as cupX is measured from t0. A failing
  // ASSERT in here returns from this lambda only, not from the test.
  auto moveFor = [&](double seconds) {
    const double end = f.now() + seconds;
    while (f.now() < end - 1e-9) {
      // Aims at the place where the cup should be when the coming frame ends, hence the added
      // frame of 1/60 s.
      body.movePosition({cupX(f.now() - t0 + 1.0 / 60.0), 0});
      f.frames(1);
      ASSERT_GE(cup.ShapesSquare(), 1) << "the first shape fell out at " << f.now();
    }
  };
  moveFor(2.0);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 1);
  // After 2 seconds cupX gives 2 − 0.5 = 1.5.
  EXPECT_NEAR(cupObject.transform().position().x, 1.5f, 0.02f);
  EXPECT_NEAR(body.velocity().x, 1, 0.02f);
  EXPECT_NEAR(first.transform().position().x - cupObject.transform().position().x, offset, 0.05f);
  EXPECT_FALSE(Field::shapeOf(first)->IsMoving()) << "at rest in the moving cup";
  // The shape does move at almost 1 unit/s in the world, so the rest checked above cannot be
  // judged by its world speed.
  EXPECT_GT(first.getComponent<engine::Rigidbody2D>()->speed(), 0.9f);
  EXPECT_EQ(reports, 0);

  // Dropped left of the centre, while the first shape lies on the right. Its lower edge starts at
  // 1.2 − 0.25 = 0.95, already below the top of the side walls.
  SceneObject& second = f.shape("second", {cupObject.transform().position().x - 0.4f, 1.2f}, 1, false);
  moveFor(2.0);
  EXPECT_EQ(second.transform().parent(), &cupObject);
  EXPECT_EQ(reports, 1) << "full while it moves";
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 2);
}

TEST(CupAreas, EveryCupPaysItsCountedAreaWithoutTheFractionOnWinAndOnLoss) {
  struct Case {
    const char* name;
    int moneyBefore;
    std::vector<float> stored;  // one cup each, CupSquare 10
    GameState outcome;
    int moneyAfter;
  };
  // The fraction is dropped for each cup and not for the sum: 7.9 and 0.99 pay 7 + 0, so 3 becomes
  // 10, while the sum 8.89 would have made it 11. The last case stops at the largest int instead
  // of wrapping around.
  const Case cases[] = {
      {"win 7.9", 0, {7.9f}, GameState::Win, 7},
      {"loss 7.9", 0, {7.9f}, GameState::Lose, 7},
      {"capped", 0, {12.5f}, GameState::Win, 10},
      {"two cups", 3, {7.9f, 0.99f}, GameState::Win, 10},
      {"below 0 takes nothing", 5, {-2.5f}, GameState::Lose, 5},
      {"never past the largest int", std::numeric_limits<int>::max() - 2, {7.9f}, GameState::Win,
       std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    Field f;
    f.db.Money(c.moneyBefore);
    // The cups may share one place, since their areas are written directly and no frame runs.
    for (float s : c.stored) f.cup("cup", {0, 0}, 10).ShapesSquare(s);
    // The payment happens within this call: the money is read next without a frame in between.
    f.machine.CurrentState(c.outcome);
    EXPECT_EQ(f.db.Money(), c.moneyAfter) << c.name;
  }
}

TEST(CupAreas, EachEntryIntoAnOutcomePaysAgain) {
  Field f;
  f.cup("cup", {0, 0}, 10).ShapesSquare(2.5f);
  f.machine.CurrentState(GameState::Win);
  // Passing through Postgame pays nothing itself. Win and Lose each pay 2 of the 2.5, so the total
  // is 4.
  f.machine.CurrentState(GameState::Postgame);
  f.machine.CurrentState(GameState::Lose);
  EXPECT_EQ(f.db.Money(), 4);
}

// ---------------------------------------------------------------- the fill line

TEST(FillLine, CountdownFollowsTheEarliestShapeAndTimeUpCarriesTheLastTracker) {
  // checkTime 3 with A entering at clock 10 and B at 11. Frames of 0.25 s, so times are exact.
  Field f(0.25);
  CheckFullLine& line = f.line({0, 4}, {6, 1}, 3);
  SceneObject& text = f.eng.scene().createObject("countdown");
  auto& label = text.addComponent<engine::Text>();
  auto& countdown = f.eng.scene().createObject("countdownText").addComponent<cupful::CheckFullLineTimeText>();
  // The reference is to the object, not to the text component, so the same field serves a Text
  // here and a TextMesh in another test.
  countdown.textMesh = &text;
  countdown.checkFullLine = &line;
  std::vector<cupful::Shape*> failed;
  line.TimeWasUp.subscribe([&](cupful::Shape* s) { failed.push_back(s); });
  SceneObject& a = f.shape("A", {10, 0}, 1);
  SceneObject& b = f.shape("B", {10, 3}, 1);

  f.frames(2);
  EXPECT_EQ(f.eng.scene().find<cupful::IFillLineState>(), &line) << "the spawn input reads it by this interface";
  EXPECT_EQ(line.ShapesNumber(), 0);
  EXPECT_EQ(line.ShapeTimeLeft(), 0) << "empty line";
  EXPECT_FALSE(label.enabled());

  // Stops one frame early, because a shape moved now is noticed in the frame that follows.
  f.until(9.75);
  Field::moveTo(a, {-1, 4});  // enters in the frame at clock 10
  struct Check {
    double clock;
    double timeLeft;
    const char* text;  // nullptr: hidden
  };
  // The time left is 3 − (clock − 10), counted from A's entry. At 11.5 that is 1.5, whereas B on
  // its own would have 2.5.
  const Check checks[] = {
      {10, 3, nullptr},       // hidden at the start of a stay...
      {10.25, 2.75, nullptr},  // ...while more than checkTime − 0.3 is left
      {10.5, 2.5, "2.50"},
      {11, 2, "2.00"},
      {11.5, 1.5, "1.50"},     // B has entered at 11; A is still the earliest
      {12.75, 0.25, "0.25"},
  };
  for (const Check& c : checks) {
    // B has to be moved at 10.75 to enter at 11, so this check first runs the clock to that frame.
    // The exact comparison is sound because 11 is a literal copied from the table.
    if (c.clock == 11) {
      f.until(10.75);
      Field::moveTo(b, {1, 4});  // enters in the frame at clock 11
    }
    f.until(c.clock);
    EXPECT_DOUBLE_EQ(line.ShapeTimeLeft(), c.timeLeft) << c.clock;
    if (c.text) {
      EXPECT_TRUE(label.enabled()) << c.clock;
      EXPECT_EQ(label.text, c.text) << c.clock;
    } else {
      EXPECT_FALSE(label.enabled()) << c.clock;
    }
  }
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(f.machine.CurrentState(), GameState::Running);

  // A's three seconds end at 13 while B still has one left, yet the event carries B, the shape
  // that entered last.
  f.until(13);
  EXPECT_THAT(failed, ElementsAre(Field::shapeOf(b)));
  EXPECT_EQ(f.machine.CurrentState(), GameState::Lose);
  EXPECT_TRUE(line.TimeIsUp());
  // Two more seconds pass B's own end at 14, which must not raise a second event. Both shapes stay
  // listed although the time left reads 0.
  f.frames(8);  // inert from now on
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(line.ShapeTimeLeft(), 0);
  EXPECT_EQ(line.ShapesNumber(), 2);
  EXPECT_FALSE(label.enabled());
}

TEST(FillLine, CountdownTextRoundsToHundredthsAndPadsShortNumbers) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Rounding comes before padding: 9.999 turns into 10, which gets no decimals, just like 12.
  // Results below 10 are filled up to two decimals, and 10.5 keeps its one.
  const Case cases[] = {
      {2, "2.00"},    {2.5, "2.50"},   {0.5, "0.50"},  {2.47, "2.47"}, {10.5, "10.5"}, {12, "12"},
      {0.125, "0.12"}, {0.375, "0.38"},  // halves go to the even neighbour
      {2.345, "2.35"},                  // 2.345 × 100 lies just above the half in double precision
      {1.005, "1.00"},                  // and this one just below
      {9.999, "10"},   {0.001, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(cupful::FormatCountdown(c.seconds), c.text) << c.seconds;
}

TEST(FillLine, AShapeThatLeavesIsForgottenAndStartsAnewWhenItReturns) {
  Field f(0.25);
  CheckFullLine& line = f.line({0, 4}, {6, 1}, 3);
  SceneObject& a = f.shape("A", {10, 0}, 1);
  f.until(9.75);
  Field::moveTo(a, {0, 4});
  // One second after the entry at 10, so 3 − 1 = 2 are left.
  f.until(11);
  EXPECT_DOUBLE_EQ(line.ShapeTimeLeft(), 2);
  Field::moveTo(a, {10, 0});
  f.frames(1);
  EXPECT_EQ(line.ShapesNumber(), 0);
  EXPECT_EQ(line.ShapeTimeLeft(), 0);
  f.until(11.75);
  Field::moveTo(a, {0, 4});  // back at 12
  // Two seconds into the second stay. Had the first entry at 10 been kept, the level would have
  // been lost at 13.
  f.until(14);
  EXPECT_DOUBLE_EQ(line.ShapeTimeLeft(), 1);
  EXPECT_EQ(f.machine.CurrentState(), GameState::Running);
  // The loss comes 3 seconds after the return at 12.
  f.until(15);
  EXPECT_EQ(f.machine.CurrentState(), GameState::Lose);
}

TEST(FillLine, CountdownWritesToAWorldTextToo) {
  Field f(0.25);
  CheckFullLine& line = f.line({0, 4}, {6, 1}, 2);
  SceneObject& text = f.eng.scene().createObject("countdown");
  auto& mesh = text.addComponent<engine::TextMesh>();
  auto& countdown = f.eng.scene().createObject("countdownText").addComponent<cupful::CheckFullLineTimeText>();
  countdown.textMesh = &text;
  countdown.checkFullLine = &line;
  f.shape("A", {0, 4}, 1);
  // The 0.75 left is below the 2 − 0.3 = 1.7 from which the text is shown.
  f.until(1.5);
  EXPECT_TRUE(mesh.enabled());
  EXPECT_EQ(mesh.text, "0.75");  // entered at 0.25, two seconds allowed
}

TEST(FillLine, TimeUpTakesTheFailedShapesAreaOffTheCupThatHeldItBeforeTheLossPays) {
  Field f(0.25);
  // The line covers y from 2.5 to 3.5 and cup a ends at 1, so only a tall shape can be in both.
  CheckFullLine& line = f.line({0, 3}, {6, 1}, 1);
  CupSquareCalculator& a = f.cup("a", {0, 0}, 10);
  CupSquareCalculator& b = f.cup("b", {5, 0}, 10);
  f.db.Money(10);
  std::vector<float> deltasOfB;
  b.ScoreChanged.subscribe([&](float d) { deltasOfB.push_back(d); });
  f.shape("inCup", {0.5f, 0}, 4);
  // Reaches from y = 0.25 to 3.25. It lies left of the other shape, so the two do not overlap.
  SceneObject& spanning = f.shape("spanning", {-0.5f, 1.75f}, 3, true, false, {0.5f, 3});  // in cup a and the line
  f.frames(2);
  EXPECT_FLOAT_EQ(a.ShapesSquare(), 7);
  EXPECT_EQ(line.ShapesNumber(), 1);

  // The shape entered at 0.25 and had one second, so its time was up at 1.25.
  f.until(2);
  EXPECT_EQ(f.machine.CurrentState(), GameState::Lose);
  EXPECT_FLOAT_EQ(a.ShapesSquare(), 4);
  EXPECT_EQ(a.Shapes().size(), 1u);
  EXPECT_NE(a.Shapes()[0].get(), Field::shapeOf(spanning));
  EXPECT_FLOAT_EQ(b.ShapesSquare(), 0) << "never held it";
  EXPECT_TRUE(deltasOfB.empty());
  // Only the 4 that remain are paid. Paying before the failed shape's area is taken off would have
  // added 7 and given 17.
  EXPECT_EQ(f.db.Money(), 10 + 4);
}

TEST(FillLine, TimeRunningOutAfterAWinStillTakesTheAreaButKeepsTheWin) {
  Field f(0.25);
  f.line({0, 3}, {6, 1}, 1);
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 10);
  // An area without a shape behind it: it has to survive when the spanning shape's 2 is taken off,
  // from 7 back to 5.
  cup.ShapesSquare(5);
  f.shape("s", {-0.5f, 1.75f}, 2, true, false, {0.5f, 3});  // in the cup and the line
  f.frames(1);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 7);
  f.machine.CurrentState(GameState::Win);
  // Well past the end of the shape's time at 1.25, with the level already won at 0.25.
  f.until(3);
  EXPECT_EQ(f.machine.CurrentState(), GameState::Win);
  EXPECT_FLOAT_EQ(cup.ShapesSquare(), 5);
}

// ---------------------------------------------------------------- the win rule

TEST(WinRule, TheLevelIsWonAtTheLastCupsReportAndNotBefore) {
  Field f;
  auto& win = f.eng.scene().createObject("win").addComponent<cupful::FillAllCupsToWin>();
  // The cups are collected only after this delay, so the ten frames below, about 0.17 s, must pass
  // before the first cup is filled.
  win.checkDelay = 0.1;
  std::vector<CupSquareCalculator*> cups = {&f.cup("a", {-5, 0}, 1), &f.cup("b", {0, 0}, 1), &f.cup("c", {5, 0}, 1)};
  f.frames(10);
  ASSERT_EQ(win.CupCount(), 3u);
  for (size_t i = 0; i < cups.size(); ++i) {
    cups[i]->ShapesSquare(1);  // full, nothing moving: reports in its next frame
    f.frames(2);
    EXPECT_EQ(win.FilledCups(), static_cast<int>(i + 1));
    // Running is expected after the first and second cup, Win only after the third.
    EXPECT_EQ(f.machine.CurrentState(), i + 1 < cups.size() ? GameState::Running : GameState::Win);
  }
}

TEST(WinRule, ReportsBeforeTheCupsAreCollectedAndScenesWithoutCupsNeverWin) {
  struct Case {
    const char* name;
    int cups;
    int fullBeforeInit;
  };
  // Neither level is won: with two cups the count stays at 1 of 2, and a scene with 0 of 0 does
  // not pass as complete.
  const Case cases[] = {{"a report before the collection is lost", 2, 1}, {"no cups", 0, 0}};
  for (const Case& c : cases) {
    Field f;
    auto& win = f.eng.scene().createObject("win").addComponent<cupful::FillAllCupsToWin>();
    win.checkDelay = 1;
    std::vector<CupSquareCalculator*> cups;
    for (int i = 0; i < c.cups; ++i) cups.push_back(&f.cup("cup", {i * 5.0f, 0}, 1));
    // Filled before the first frame, so the cup reports long before the one-second delay ends and
    // nobody counts it.
    for (int i = 0; i < c.fullBeforeInit; ++i) cups[i]->ShapesSquare(1);
    f.frames(90);
    // Writes the full area to every cup again. The one that reported early does not report twice,
    // so only the other is counted.
    for (CupSquareCalculator* cup : cups) cup->ShapesSquare(1);
    f.frames(10);
    EXPECT_EQ(win.FilledCups(), c.cups - c.fullBeforeInit) << c.name;
    EXPECT_EQ(f.machine.CurrentState(), GameState::Running) << c.name;
  }
}

// ---------------------------------------------------------------- the cup totals

TEST(CupTotals, SumsAndForwardsChangesOnlyAfterItsDelayAndWhileEnabled) {
  Field f;
  CupSquareCalculator& a = f.cup("a", {0, 0}, 4);
  CupSquareCalculator& b = f.cup("b", {5, 0}, 6);
  SceneObject& o = f.eng.scene().createObject("provider");
  // Inactive until the delay is set, so that the component starts with 0.5 and not with its
  // default.
  o.setActive(false);
  auto& provider = o.addComponent<cupful::CupSquareCalculatorProvider>();
  provider.checkDelay = 0.5;
  o.setActive(true);
  std::vector<float> forwarded;
  provider.ScoreChanged.subscribe([&](float d) { forwarded.push_back(d); });
  f.frames(1);
  a.ShapesSquare(1);  // before Init: not forwarded
  EXPECT_EQ(provider.CupsSquare(), 0);
  f.until(0.5);
  const cupful::ICupTotals* totals = f.eng.scene().find<cupful::ICupTotals>();
  ASSERT_EQ(totals, &provider);
  EXPECT_FLOAT_EQ(totals->CupsSquare(), 10);

  // Stores 5 in a cup of 4. The total below counts 4, but the forwarded change is the stored
  // difference, 5 − 1 = 4.
  a.ShapesSquare(5);  // over the cap
  b.ShapesSquare(3);
  EXPECT_FLOAT_EQ(provider.ShapesSquare(), 4 + 3);
  provider.setEnabled(false);
  // Changed while the provider is disabled, so this −1 must be absent from the forwarded list.
  b.ShapesSquare(2);
  provider.setEnabled(true);
  // Forty frames are about 0.67 s, longer than the delay of 0.5. A subscription left over from the
  // first round would make the next change, 2 − 5 = −3, appear twice.
  f.frames(40);  // collected again after the delay: forwards once, not twice
  a.ShapesSquare(2);
  EXPECT_THAT(forwarded, Pointwise(FloatEq(), std::vector<float>{4, 3, -3}));
}

// ---------------------------------------------------------------- the open cup

namespace {

// An open cup over a wide floor, with a spawner of dynamic shapes above it at (0, 3).
struct OpenField : Field {
  // Read through the captured this each time the template is staged, so a new value applies to
  // copies made later.
  float spawnedArea = 1.5f;
  SceneObject& floor = eng.scene().createObject("floor");
  CupExpandedSquareCalculator* open = nullptr;

  explicit OpenField(bool pool = false) {
    floor.transform().setPosition({0, -1, 0});
    floor.addComponent<engine::BoxCollider2D>().setSize({40, 1});
    // Registered before the spawner is activated below, because a pool already asks for its copies
    // at that moment.
    source->templates["Ball"] = [this](engine::StagedObjects& s) {
      makeShape(stage(s, "Ball"), spawnedArea, false, false, {0.5f, 0.5f});
    };
    SceneObject& so = eng.scene().createObject("spawner");
    so.transform().setPosition({0, 3, 0});
    so.setActive(false);  // fields first: the pool makes its copies on creation
    if (pool) {
      auto& p = so.addComponent<cupful::ObjectPool>();
      p.template_ = engine::TemplateRef{"Ball"};
    } else {
      so.addComponent<cupful::RandomObjectSpawner>().templates = {engine::TemplateRef{"Ball"}};
    }
    so.setActive(true);
    auto& cup = eng.scene().createObject("open").addComponent<CupExpandedSquareCalculator>();
    // One ball of 1.5 stays below this capacity and two, with 3 together, exceed it. The object
    // has no collider: this cup needs no trigger to find its shapes.
    cup.precalculatedCupSquare = 2;
    open = &cup;
  }
  // Works for both variants, since the pool and the random spawner are found by their common base.
  cupful::BaseSpawner& theSpawner() { return *eng.scene().find<cupful::BaseSpawner>(); }
};

}  // namespace

TEST(OpenCup, CountsRestingShapesAnywhereOnTheTenthOfASecond) {
  OpenField f;
  std::vector<std::pair<double, float>> changes;  // clock, delta
  int reports = 0;
  f.open->ScoreChanged.subscribe([&](float d) { changes.emplace_back(f.now(), d); });
  f.open->IsFull.subscribe([&] { ++reports; });
  f.theSpawner().SpawnObject();
  SceneObject* ball = f.eng.scene().findObject("Ball");
  ASSERT_NE(ball, nullptr);
  // A tenth of a second, enough for a recount to fall due while the ball is in the air.
  f.frames(6);
  EXPECT_EQ(f.open->StoredSquare(), 0) << "falling";
  f.frames(120);
  ASSERT_FALSE(Field::shapeOf(*ball)->IsMoving());
  EXPECT_FLOAT_EQ(f.open->ShapesSquare(), 1.5f);

  // The push takes the ball out of the count at the next recount, and it is added again once it
  // has come to rest elsewhere.
  ball->getComponent<engine::Rigidbody2D>()->setVelocity({3, 4});  // moving again: not counted
  f.frames(6);
  EXPECT_EQ(f.open->StoredSquare(), 0);
  f.frames(150);
  EXPECT_FLOAT_EQ(f.open->StoredSquare(), 1.5f);
  EXPECT_GT(ball->transform().position().x, 1.5f) << "it rests away from the spawner";
  EXPECT_EQ(reports, 0);

  f.theSpawner().SpawnObject();
  f.frames(150);
  EXPECT_FLOAT_EQ(f.open->StoredSquare(), 3);
  EXPECT_FLOAT_EQ(f.open->ShapesSquare(), 2);
  EXPECT_EQ(reports, 1);

  // At least the first rest, the push, the second rest and the second ball: +1.5, −1.5, +1.5,
  // +1.5.
  ASSERT_GE(changes.size(), 4u);
  for (auto& [clock, delta] : changes) {
    const double tenths = clock * 10;
    // The tolerance of 0.2 tenths is 0.02 s, slightly more than one frame of 1/60 s, because a
    // recount can only happen on a frame.
    EXPECT_NEAR(tenths, std::round(tenths), 0.2) << "recounted at " << clock;
  }
}

// Let go, a shape is still for an instant before it falls; still in the air (no gravity) it
// never counts; on the floor it counts once it has been still for the rest time.
TEST(OpenCup, OnlyAShapeThatHasRestedOnSomethingCounts) {
  OpenField f;
  f.theSpawner().SpawnObject();
  SceneObject* ball = f.eng.scene().findObject("Ball");
  ASSERT_NE(ball, nullptr);
  auto* body = ball->getComponent<engine::Rigidbody2D>();
  // Without gravity the ball hangs still after its spawn, which separates being still from resting
  // on something.
  body->setGravityScale(0);
  f.frames(60);
  ASSERT_FALSE(Field::shapeOf(*ball)->IsMoving());
  EXPECT_EQ(f.open->StoredSquare(), 0) << "floating still in the air";

  body->setGravityScale(1);
  double firstStill = -1;
  // Stops at the first counted area or after 4 seconds; in the latter case the expectations below
  // fail.
  for (int i = 0; i < 240 && f.open->StoredSquare() == 0; ++i) {
    f.frames(1);
    // Keeps only the first frame in which the ball is both still and touching something.
    if (firstStill < 0 && !Field::shapeOf(*ball)->IsMoving() && body->isTouching()) firstStill = f.now();
  }
  ASSERT_GE(firstStill, 0);
  EXPECT_FLOAT_EQ(f.open->StoredSquare(), 1.5f);
  // The 0.1 allows for one recount interval.
  EXPECT_GE(f.now() - firstStill, CupExpandedSquareCalculator::RestTime - 0.1);
}

TEST(OpenCup, APooledCopyHandedOutAgainCountsOnce) {
  OpenField f(true);
  // Each round lasts 2.5 seconds, so the ball is counted at rest before the pool is asked again.
  // If every hand-out counted as another shape, the sum would reach 4.5.
  for (int i = 0; i < 3; ++i) {
    f.theSpawner().SpawnObject();
    f.frames(150);
  }
  EXPECT_EQ(f.open->Shapes().size(), 1u);
  EXPECT_FLOAT_EQ(f.open->StoredSquare(), 1.5f);
}

// ---------------------------------------------------------------- scene files

TEST(CupScenes, AuthoredValuesAndReferencesReachTheComponents) {
  // Both registrations have to come before the text is built, since the scene names its components
  // by type.
  engine::registerPlatformComponents();
  cupful::registerCupsComponents();
  engine::Engine eng;
  engine::SceneFileSource files(std::filesystem::temp_directory_path() / "cupful-cups-none");
  engine::StagedObjects staged;
  std::string error;
  ASSERT_TRUE(files.buildFromText(R"({"objects": [
      {"id": "cup", "components": [
        {"type": "CupSquareCalculator", "precalculatedCupSquare": 9.1, "squareFactor": 0.8},
        {"type": "ShakeOnShapeEnter", "shakeDuration": 0.4, "shakeStrength": 0.2}]},
      {"id": "open", "components": [{"type": "CupExpandedSquareCalculator", "precalculatedCupSquare": 3}]},
      {"id": "line", "components": [{"type": "CheckFullLine", "checkTime": 2.5}]},
      {"id": "label", "components": [{"type": "Text"}]},
      {"id": "countdown", "components": [
        {"type": "CheckFullLineTimeText", "textMesh": "label", "checkFullLine": "line"}]},
      {"id": "rules", "components": [
        {"type": "FillAllCupsToWin", "checkDelay": 0.2},
        {"type": "CupSquareCalculatorProvider", "checkDelay": 0.3}]},
      {"id": "fill"},
      {"id": "bar", "components": [{"type": "SquareBar", "barFill": "fill", "fillAnimSpeed": 4, "checkDelay": 0.5}]},
      {"id": "points", "components": [{"type": "Text"},
        {"type": "ShapePointsText", "fadeInAnimId": "Pop", "normalFontSize": 70, "smallFontSize": 40}]},
      {"id": "burst", "components": [{"type": "ParticleSystem"}]},
      {"id": "shape", "components": [{"type": "AudioSource"},
        {"type": "PlayParticlesOnShapeThrow", "throwParticles": "burst"},
        {"type": "PlaySoundOnShapeThrow", "audioSource": "shape"}]}]})",
                                  "Level.json", staged, error))
      << error;
  // Up to here the objects are only staged; the scene lookups below find them once the engine has
  // adopted them.
  eng.adopt(std::move(staged));
  auto& scene = eng.scene();
  auto* cup = scene.find<CupSquareCalculator>();
  EXPECT_FLOAT_EQ(cup->CupSquare(), 9.1f * 0.8f);
  EXPECT_FLOAT_EQ(scene.find<cupful::ShakeOnShapeEnter>()->shakeDuration, 0.4f);
  EXPECT_FLOAT_EQ(scene.find<CupExpandedSquareCalculator>()->CupSquare(), 3);
  // A lookup by the base class finds both kinds of cup.
  EXPECT_EQ(scene.findAll<BaseCupSquareCalculator>().size(), 2u);
  EXPECT_DOUBLE_EQ(scene.find<CheckFullLine>()->CheckTime(), 2.5);
  auto* countdown = scene.find<cupful::CheckFullLineTimeText>();
  // What an id resolves to depends on the field: "label" gives the object itself, while "line"
  // gives the CheckFullLine component on its object.
  EXPECT_EQ(countdown->textMesh.get(), scene.findObject("label"));
  EXPECT_EQ(countdown->checkFullLine.get(), scene.find<CheckFullLine>());
  EXPECT_DOUBLE_EQ(scene.find<cupful::FillAllCupsToWin>()->checkDelay, 0.2);
  EXPECT_DOUBLE_EQ(scene.find<cupful::CupSquareCalculatorProvider>()->checkDelay, 0.3);
  auto* bar = scene.find<cupful::SquareBar>();
  EXPECT_EQ(bar->barFill.get(), scene.findObject("fill"));
  EXPECT_FLOAT_EQ(bar->fillAnimSpeed, 4);
  auto* points = scene.find<cupful::ShapePointsText>();
  EXPECT_EQ(points->fadeInAnimId, "Pop");
  EXPECT_FLOAT_EQ(points->smallFontSize, 40);
  EXPECT_EQ(scene.find<cupful::PlayParticlesOnShapeThrow>()->throwParticles.get(), scene.find<engine::ParticleSystem>());
  EXPECT_EQ(scene.find<cupful::PlaySoundOnShapeThrow>()->audioSource.get(), scene.find<engine::AudioSource>());
}

TEST(CupSounds, ALandingPlaysInTheCupAndTheCountdownTicksOnEachWholeSecond) {
  // Frames of 0.25 s, so times are exact; a fill line of 3 s shows its countdown from 2.7 s
  // left, so from the frame with 2.5 left.
  Field f(0.25);
  // Uses the engine's clock, so the start times in the history can be compared with the frame
  // times.
  engine::Audio& audio = f.eng.emplace<engine::Audio>(f.eng.time());
  audio.addSilentClip("plop", 0.05);
  audio.addSilentClip("tick", 0.05);
  CupSquareCalculator& cup = f.cup("cup", {0, 0}, 4);
  auto& plop = cup.gameObject().addComponent<engine::AudioSource>();
  plop.setClip("plop");
  cup.gameObject().addComponent<cupful::PlaySoundOnShapeEnter>().audioSource = &plop;
  CheckFullLine& line = f.line({0, 4}, {6, 1}, 3);
  auto& tick = line.gameObject().addComponent<engine::AudioSource>();
  tick.setClip("tick");
  auto& ticker = line.gameObject().addComponent<cupful::PlaySoundOnCountdownTick>();
  ticker.checkFullLine = &line;
  ticker.audioSource = &tick;
  SceneObject& a = f.shape("A", {10, 0}, 1);
  // Reads the history anew on each call and returns the start times of one clip in the order they
  // were recorded.
  auto startsOf = [&](const char* clip) {
    std::vector<double> at;
    for (const engine::PlayRecord& r : audio.history())
      if (r.clip == clip) at.push_back(r.startedAt);
    return at;
  };

  // The shape enters at 1.25, leaves at 1.5 and enters again at 1.75. The two entries sound; the
  // exit does not.
  f.until(1);
  Field::moveTo(a, {0, 0});  // into the cup in the frame at 1.25
  f.frames(1);
  Field::moveTo(a, {10, 0});
  f.frames(1);
  Field::moveTo(a, {0, 0});  // and back in: another landing
  f.frames(1);
  EXPECT_EQ(startsOf("plop").size(), 2u);

  f.until(2);
  Field::moveTo(a, {0, 4});  // into the line in the frame at 2.25 (leaving the cup)
  f.until(3.5);
  Field::moveTo(a, {10, 0});  // out at 3.75: shown at 2.75 ("3") and 3.25 ("2")
  f.until(5);
  Field::moveTo(a, {0, 4});  // a new stay from 5.25 counts from its start again
  f.until(9);
  const std::vector<double> ticks = startsOf("tick");
  // A tick sounds when the time left, rounded up to whole seconds, shows a new number. In the stay
  // from 5.25 the time left is 2.5 at 5.75, 2 at 6.25 and 1 at 7.25, giving 3, 2 and 1; the 2.25
  // left at 6 still rounds up to 3 and stays silent.
  const std::vector<double> expected = {2.75, 3.25, 5.75, 6.25, 7.25};  // none at the time-up (8.25)
  // An assertion, because the loop below indexes both lists by the same position.
  ASSERT_EQ(ticks.size(), expected.size()) << testing::PrintToString(ticks);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], expected[i], 1e-6) << i;
  EXPECT_TRUE(line.TimeIsUp());
}
