/*
 * Checks how a level's state machine and the components around it drive each other. Tests build
 * their objects in code, write states through CurrentState, click buttons or step frames, then
 * read active flags, the resulting state or a journal of fired events. The fixtures extend
 * CoreTest and share its engine and machine, while tests that compare several endings build a
 * separate engine for each. Some effects happen inside the state write or click and others need a
 * frame, so the places where eng.frame() is called, or left out, are part of what is tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/authored_actions.h"
#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "core/game_triggers.h"
#include "core/state_listeners.h"
#include "gameplay/health.h"
#include "gameplay/pausable.h"
#include "levels/guide_start.h"
#include "levels/level.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "shapes/lava.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"
#include "test_support.h"

using cupful::GameState;
using cupful::GameStateMachine;
using testing::ElementsAre;

namespace {

// A level scene with its state machine, stepped at 0.25 s per frame.
struct CoreTest : ::testing::Test {
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.25)};
  // Declared after eng because members are initialised in declaration order and the machine lives
  // in that engine's scene.
  GameStateMachine& machine = eng.scene().createObject("machine").addComponent<GameStateMachine>();
  std::vector<std::string> journal;

  engine::SceneObject& object(const char* name) { return eng.scene().createObject(name); }
  // Adds T to an object that is inactive while its fields are set, so awake() sees them.
  template <class T>
  T& add(const char* name, const std::function<void(T&)>& setUp = {}) {
    engine::SceneObject& o = object(name);
    o.setActive(false);
    T& t = o.addComponent<T>();
    // The default argument is an empty std::function, which tests false here; calling it would
    // throw.
    if (setUp) setUp(t);
    o.setActive(true);
    return t;
  }
  void note(engine::AuthoredEvent& e, std::string what) {
    // The label is captured by copy, since the listener runs long after note() has returned.
    e.listeners.subscribe([this, what] { journal.push_back(what); });
  }
};

}  // namespace

TEST_F(CoreTest, DoActionOnGameStateRunsOncePerEntryIntoItsState) {
  for (GameState s : {GameState::Pregame, GameState::Running, GameState::Pause, GameState::Win, GameState::Postgame}) {
    auto& d = add<cupful::DoActionOnGameState>("watcher", [s](auto& d) { d.state = s; });
    note(d.action, cupful::gameStateName(s));
  }
  // Seven writes give five journal entries. The second Running is no new entry into the state, and
  // no watcher has Lose. The Pregame watcher stays silent as well, because the machine starts in
  // that state and nothing writes it again.
  for (GameState s : {GameState::Running, GameState::Running, GameState::Pause, GameState::Running, GameState::Win,
                      GameState::Lose, GameState::Postgame})
    machine.CurrentState(s);
  EXPECT_THAT(journal, ElementsAre("Running", "Pause", "Running", "Win", "Postgame"));
}

TEST_F(CoreTest, BlackinComesOnWhenTheLevelEndsEitherWay) {
  for (GameState end : {GameState::Win, GameState::Lose}) {
    engine::Engine e;
    auto& m = e.scene().createObject("m").addComponent<GameStateMachine>();
    engine::SceneObject& overlay = e.scene().createObject("overlay");
    overlay.setActive(false);
    e.scene().createObject("handler").addComponent<cupful::BlackinHandler>().blackin = &overlay;
    e.scene().createObject("empty").addComponent<cupful::BlackinHandler>();  // no overlay: nothing to do
    m.CurrentState(GameState::Running);
    m.CurrentState(GameState::Pause);
    // Running and Pause have both been entered by now, so this shows that the overlay waits for an
    // ending and does not react to just any change of state.
    EXPECT_FALSE(overlay.activeSelf());
    m.CurrentState(end);
    EXPECT_TRUE(overlay.activeSelf()) << cupful::gameStateName(end);
  }
}

TEST_F(CoreTest, RunGameOnStartStartsPlayOnItsFirstFrame) {
  add<cupful::RunGameOnStart>("starter");
  EXPECT_EQ(machine.CurrentState(), GameState::Pregame);
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
}

TEST_F(CoreTest, LoseGameOnDestroyLosesOnlyADeathInPlay) {
  enum class Death { InPlay, AfterWin, WhileLeaving, WithTheScene };
  const struct {
    Death death;
    GameState expected;
    int loses;
  } cases[] = {
      {Death::InPlay, GameState::Lose, 1},
      {Death::AfterWin, GameState::Win, 0},
      {Death::WhileLeaving, GameState::Postgame, 0},  // won, then the loader wrote Postgame
      {Death::WithTheScene, GameState::Running, 0},   // the run ends with the level in play
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.death));
    engine::Engine e;
    // The marked object comes first, so an unload destroys it while the machine still lives.
    engine::SceneObject& marked = e.scene().createObject("marked");
    marked.addComponent<cupful::LoseGameOnDestroy>();
    auto& m = e.scene().createObject("m").addComponent<GameStateMachine>();
    int loses = 0;
    // The event is counted apart from the state, so a Lose that fired and was then overwritten by
    // another state would still be noticed.
    m.Lose.subscribe([&] { ++loses; });
    m.CurrentState(GameState::Running);
    e.frame();
    // InPlay and WithTheScene stay in Running. The other two go on to Win, and WhileLeaving then
    // moves to Postgame, so its marked object is destroyed two states after play began.
    if (k.death != Death::InPlay && k.death != Death::WithTheScene) m.CurrentState(GameState::Win);
    if (k.death == Death::WhileLeaving) m.CurrentState(GameState::Postgame);
    // Read before the shutdown, because m refers to a component of the scene that shutdown takes
    // down. After that only locals such as before and loses may be used.
    const GameState before = m.CurrentState();
    if (k.death == Death::WithTheScene) {
      e.shutdown();
      EXPECT_EQ(before, k.expected);
    } else {
      e.destroy(marked);
      // The frame gives the destruction time to be carried out before the state is read.
      e.frame();
      EXPECT_EQ(m.CurrentState(), k.expected);
    }
    EXPECT_EQ(loses, k.loses);
  }
}

namespace {

// A pausable object with its health, and a manager, in one level scene.
struct PausableTest : CoreTest {
  // Initialised after the CoreTest part, so the engine and the machine already exist when the
  // manager wakes, and the manager is there before any pausable object registers.
  cupful::PausableManager& manager = add<cupful::PausableManager>("manager");
  engine::SceneObject& pausable(const char* name) {
    engine::SceneObject& o = object(name);
    o.addComponent<cupful::Health>();
    o.addComponent<cupful::PausableObject>();
    return o;
  }
};

}  // namespace

TEST_F(PausableTest, ObjectsRegisteredBeforePlayStayOffUntilRunning) {
  engine::SceneObject& a = pausable("a");
  eng.frame();  // registers on its first frame, in Pregame
  EXPECT_FALSE(a.activeSelf());
  machine.CurrentState(GameState::Running);
  EXPECT_TRUE(a.activeSelf());
}

TEST_F(PausableTest, ActivityFollowsEveryState) {
  // Play starts before the objects are made, so they stay active when they register on the next
  // frame.
  machine.CurrentState(GameState::Running);
  engine::SceneObject& a = pausable("a");
  engine::SceneObject& b = pausable("b");
  eng.frame();
  EXPECT_TRUE(a.activeSelf());
  struct Step {
    GameState state;
    bool active;
  };
  // Each expected value differs from the one before it, starting from active in Running. A state
  // that the manager ignored would leave the old value and fail its step.
  const Step steps[] = {{GameState::Pause, false}, {GameState::Running, true}, {GameState::Pause, false},
                        {GameState::Win, true},    {GameState::Postgame, false}, {GameState::Lose, true}};
  for (const Step& s : steps) {
    // No frame runs between the write and the checks: the objects must be switched within the
    // CurrentState call itself.
    machine.CurrentState(s.state);
    EXPECT_EQ(a.activeSelf(), s.active) << cupful::gameStateName(s.state);
    EXPECT_EQ(b.activeSelf(), s.active) << cupful::gameStateName(s.state);
  }
  // Registered while paused: off at once.
  machine.CurrentState(GameState::Pause);
  engine::SceneObject& late = pausable("late");
  eng.frame();
  EXPECT_FALSE(late.activeSelf());
}

TEST_F(PausableTest, AnObjectWhoseHealthDiesLeavesTheList) {
  machine.CurrentState(GameState::Running);
  engine::SceneObject& a = pausable("a");
  engine::SceneObject& b = pausable("b");
  eng.frame();
  ASSERT_EQ(manager.pausables().size(), 2u);
  // The 10 points are enough to kill an object with default health. The list is checked without a
  // frame in between, so the removal has to happen during the damage call.
  a.getComponent<cupful::Health>()->ApplyDamage(nullptr, 10);
  EXPECT_EQ(manager.pausables().size(), 1u);
  EXPECT_EQ(manager.pausables()[0].get(), b.getComponent<cupful::PausableObject>());
  manager.RemovePausable(nullptr);  // not registered: nothing happens
  eng.frame();
  // Pausing after the death makes the manager walk its list once more, which must reach b without
  // touching the object that left.
  machine.CurrentState(GameState::Pause);
  EXPECT_FALSE(b.activeSelf());
}

TEST_F(PausableTest, ReEnablingTheManagerStartsANewListAndSubscribesOnce) {
  machine.CurrentState(GameState::Running);
  pausable("a");
  eng.frame();
  // Object a registered on its first frame and does not do so again, so the new list starts empty.
  // Only c, created afterwards, is in it when the pause comes, which is why a stays active.
  manager.setEnabled(false);
  manager.setEnabled(true);
  EXPECT_TRUE(manager.pausables().empty());
  engine::SceneObject& c = pausable("c");
  eng.frame();
  machine.CurrentState(GameState::Pause);
  EXPECT_FALSE(c.activeSelf());
  EXPECT_TRUE(eng.scene().findObject("a")->activeSelf());  // forgotten by the new list
  EXPECT_EQ(machine.StateChanged.subscriberCount(), 2u);    // dispatch + activity, once each
}

TEST_F(CoreTest, DoActionOnStartRunsAfterItsDelayUnlessItsObjectGoesFirst) {
  // Equal bounds leave no room for chance: the delay is exactly 0.75 s, or three frames of 0.25 s.
  // After two frames the clock has moved 0.5 s and the journal must still be empty.
  auto& d = add<cupful::DoActionOnStart>("delayed", [](auto& d) { d.minDelay = d.maxDelay = 0.75f; });
  note(d.action, "kept");
  auto& gone = add<cupful::DoActionOnStart>("gone", [](auto& d) { d.minDelay = d.maxDelay = 0.75f; });
  note(gone.action, "dropped");
  eng.destroy(gone.gameObject());
  eng.frame();
  eng.frame();
  EXPECT_TRUE(journal.empty());
  eng.frame();  // 0.75 s
  EXPECT_THAT(journal, ElementsAre("kept"));
  // A fourth frame shows that the action does not repeat once its delay is over.
  eng.frame();
  EXPECT_THAT(journal, ElementsAre("kept"));
}

TEST_F(CoreTest, DoActionOnKeyDownRunsInTheFrameItsKeyWentDown) {
  auto& input = eng.emplace<engine::Input>();
  auto backend = std::make_unique<engine::QueuedInputBackend>();
  // The reference is taken before the pointer is moved into input, which owns the backend from
  // then on. The test keeps using it to queue keys.
  engine::QueuedInputBackend& keys = *backend;
  input.setBackend(std::move(backend));
  auto& d = add<cupful::DoActionOnKeyDown>("keys", [](auto& d) { d.keyCode = engine::Key::Escape; });
  note(d.action, "escape");
  // Another key first, to show that the component compares the key and does not react to every
  // press.
  keys.key(engine::Key::Space);
  eng.frame();
  EXPECT_TRUE(journal.empty());
  keys.key(engine::Key::Escape);
  eng.frame();
  eng.frame();  // no new key: nothing more
  EXPECT_THAT(journal, ElementsAre("escape"));
}

// ---------------------------------------------------------------- effects and click components

TEST_F(CoreTest, GameStateVfxPlaysTheEffectOfTheOutcome) {
  struct Case {
    GameState end;
    bool winPlays, losePlays;
  };
  for (const Case& c : {Case{GameState::Win, true, false}, Case{GameState::Lose, false, true}}) {
    engine::Engine e;
    auto& m = e.scene().createObject("m").addComponent<GameStateMachine>();
    engine::SceneObject& winFx = e.scene().createObject("winFx");
    engine::SceneObject& loseFx = e.scene().createObject("loseFx");
    auto& winPs = winFx.addComponent<engine::ParticleSystem>();
    auto& losePs = loseFx.addComponent<engine::ParticleSystem>();
    winFx.setActive(false);
    loseFx.setActive(false);
    auto& vfx = e.scene().createObject("vfx").addComponent<cupful::GameStateVFX>();
    vfx.winParticles = &winPs;
    vfx.loseParticles = &losePs;
    e.scene().createObject("bare").addComponent<cupful::GameStateVFX>();  // empty slots: nothing
    m.CurrentState(GameState::Running);
    m.CurrentState(c.end);
    // Both conditions count: an effect started on an inactive object would not be seen, and an
    // active object whose system is not playing shows nothing.
    EXPECT_EQ(winFx.activeSelf() && winPs.isPlaying(), c.winPlays);
    EXPECT_EQ(loseFx.activeSelf() && losePs.isPlaying(), c.losePlays);
  }
}

TEST_F(CoreTest, ClickComponentsActOnEveryClickOfTheirButton) {
  engine::SceneObject& runObj = object("resume");
  // The button is added before the click component, so it is already there whenever the component
  // looks for it on its object.
  auto& runButton = runObj.addComponent<engine::Button>();
  runObj.addComponent<cupful::RunGameOnClick>();
  engine::SceneObject& pauseObj = object("pause");
  auto& pauseButton = pauseObj.addComponent<engine::Button>();
  pauseObj.addComponent<cupful::PauseGameOnClick>();
  engine::SceneObject& actObj = object("act");
  auto& actButton = actObj.addComponent<engine::Button>();
  note(actObj.addComponent<cupful::DoActionOnClick>().action, "clicked");

  // No frame has run in this test yet, so the component must be listening from the moment it was
  // added. Resume is tried twice, from Pregame here and from Pause below.
  runButton.click();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  pauseButton.click();
  EXPECT_EQ(machine.CurrentState(), GameState::Pause);
  runButton.click();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  actButton.click();
  actButton.click();
  EXPECT_THAT(journal, ElementsAre("clicked", "clicked"));

  // Without a button there is nothing to hear, and nothing breaks.
  engine::SceneObject& lone = object("lone");
  lone.addComponent<cupful::DoActionOnClick>();
  eng.frame();
}

namespace {

// Lava with a static trigger area at the origin; bodies dropped into it.
struct LavaTest : CoreTest {
  // As a member initialiser this runs before the constructor body, so physics exists before the
  // first collider is added.
  engine::Physics2D& physics = eng.emplace<engine::Physics2D>();
  LavaTest() {
    engine::SceneObject& lava = object("lava");
    auto& area = lava.addComponent<engine::BoxCollider2D>();
    area.setSize({4, 1});
    area.setTrigger(true);
    lava.addComponent<cupful::Lava>();
  }
  engine::SceneObject& body(const char* name, bool shape, glm::vec2 at) {
    engine::SceneObject& o = object(name);
    o.transform().setPosition(glm::vec3(at, 0));
    // A kinematic body is not pulled by gravity, so it stays where the test puts it and the
    // contact depends on its position alone.
    o.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
    o.addComponent<engine::CircleCollider2D>().setRadius(0.25f);
    if (shape) o.addComponent<cupful::Shape>();
    return o;
  }
};

}  // namespace

TEST_F(LavaTest, OnlyAShapeEnteringTheLavaLosesTheLevel) {
  machine.CurrentState(GameState::Running);
  body("rock", false, {0, 0});
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  // At height 3 with radius 0.25 the circle reaches down to 2.75, well clear of an area 1 high
  // around the origin. Moving it to {1, 0, 0} below puts its centre inside.
  engine::SceneObject& shape = body("shape", true, {0, 3});
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  shape.transform().setPosition({1, 0, 0});
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Lose);
}

TEST_F(LavaTest, AShapeInTheLavaAfterAWinChangesNothing) {
  machine.CurrentState(GameState::Running);
  // Won before the shape exists, so the contact in the next frame comes when play is already over.
  machine.CurrentState(GameState::Win);
  body("shape", true, {0, 0});
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Win);
}

namespace {

// A level with a guide panel: the start button is a child of the panel; one spawn starter.
struct GuideTest : CoreTest {
  // The store lives in memory, so a guide marked as read in one test is unknown to the next.
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::Input& input = eng.emplace<engine::Input>();
  engine::QueuedInputBackend* queue = nullptr;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  cupful::ShapeSpawnStarter* starter = nullptr;
  engine::SceneObject* panel = nullptr;
  engine::SceneObject* help = nullptr;
  engine::Button* startButton = nullptr;
  int spawns = 0;

  GuideTest() {
    auto q = std::make_unique<engine::QueuedInputBackend>();
    // Kept as a plain pointer because ownership moves to input on the next line; it stays valid as
    // long as input holds this backend.
    queue = q.get();
    input.setBackend(std::move(q));
    eng.setSceneSource(source);
    source->templates["Dot"] = [](engine::StagedObjects& s) { testing_support::stage(s, "Dot"); };
  }
  // Kept apart from the constructor so that a test can write preferences before the level's
  // objects exist, as the later visit does. The pointers above are null until it has run.
  void build() {
    add<cupful::Level>("level", [](auto& l) { l.levelNumber = 3; });
    engine::SceneObject& s = object("spawner");
    auto& sp = s.addComponent<cupful::RandomObjectSpawner>();
    sp.templates = {engine::TemplateRef{"Dot"}};
    sp.ObjectSpawned.subscribe([this](engine::SceneObject*) { ++spawns; });
    starter = &s.addComponent<cupful::ShapeSpawnStarter>();
    object("provider").addComponent<cupful::ShapeSpawnProvider>();
    help = &object("help");
    auto& helpButton = help->addComponent<engine::Button>();
    // Hidden at first, so a test can tell whether the guide logic showed it.
    help->setActive(false);
    panel = &object("panel");
    // Being a child of the panel, the start button goes inactive together with it.
    engine::SceneObject& start = eng.scene().createObject("start", panel);
    startButton = &start.addComponent<engine::Button>();
    start.addComponent<cupful::StartGameOnClick>().helpButton = &helpButton;
  }
  // Press and release fall in separate frames, so each is seen by a frame of its own. One tap
  // therefore also moves the clock on by 0.5 s.
  void tap() {
    queue->press({100, 100});
    eng.frame();
    queue->release({100, 100});
    eng.frame();
  }
};

}  // namespace

TEST_F(GuideTest, FirstVisitWaitsForTheStartButtonAndRemembersTheGuide) {
  build();
  for (int i = 0; i < 3; ++i) eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Pregame);
  EXPECT_FALSE(starter->canSpawn);
  // A complete tap while canSpawn is false must spawn nothing. The same tap after the click spawns
  // exactly one, so the start button is what makes the difference.
  tap();
  EXPECT_EQ(spawns, 0);
  startButton->click();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  EXPECT_TRUE(starter->canSpawn);
  EXPECT_EQ(prefs.getInt("GuideRead3", 0), 1);
  EXPECT_TRUE(panel->activeSelf());  // the click itself neither hides the panel
  EXPECT_FALSE(help->activeSelf());  // nor shows the help button
  tap();
  EXPECT_EQ(spawns, 1);
}

TEST_F(GuideTest, ALaterVisitSkipsTheGuideOnTheFirstFrame) {
  prefs.setInt("GuideRead3", 7);  // only the key's presence counts
  build();
  eng.frame();
  EXPECT_EQ(machine.CurrentState(), GameState::Running);
  EXPECT_TRUE(starter->canSpawn);
  EXPECT_TRUE(help->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  // The stored 7 has become 1, so skipping the guide writes the mark again and does not merely
  // read it.
  EXPECT_EQ(prefs.getInt("GuideRead3", 0), 1);
  // The key ends in the level number, 3 in this fixture, so reading this guide leaves the mark of
  // level 4 unset.
  EXPECT_FALSE(prefs.hasKey("GuideRead4"));
}
