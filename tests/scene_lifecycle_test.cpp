/*
 * Pins the order in which components are created, started, updated, disabled and destroyed, and
 * how scene loads, type searches, the transform hierarchy and paused updates behave around a
 * frame. Recording components write tagged events into one journal, which a test clears after its
 * setup and then compares, in exact order, with the calls it expects. Scenes are lambdas
 * registered by name in the fixture's source before a load asks for that name. Tests step the
 * engine by hand, so the number of frame calls before a check is part of what is being checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.h"

using engine::Engine;
using engine::SceneObject;
using testing::ElementsAre;
using testing_support::CodeSceneSource;
using testing_support::Recorder;
using testing_support::stage;

namespace {

// Built anew for each test, so no journal entry or scene carries over. The journal and source are
// declared before the engine and so outlive it: components hold a raw pointer to the journal and
// may still write to it while the engine is torn down.
struct LifecycleTest : ::testing::Test {
  std::vector<std::string> journal;
  std::shared_ptr<CodeSceneSource> source = std::make_shared<CodeSceneSource>();
  Engine engine;
  // Engine and fixture share the same source object, which is why a test can register scenes long
  // after this call.
  LifecycleTest() { engine.setSceneSource(source); }
  // The tag becomes the prefix of each event, so a component added with "a" writes "a.awake". The
  // component is returned so that a test can hang a hook such as onUpdate on it.
  Recorder& add(SceneObject& o, const std::string& tag) { return o.addComponent<Recorder>(&journal, tag); }
};

// A component that looks for the other object's component on creation.
struct Finder : engine::Component {
  std::vector<std::string>* journal;
  explicit Finder(std::vector<std::string>* j) : journal(j) {}
  // The lookup happens during awake itself, so the entry tells whether "b" was already in the
  // scene at that moment, before b's own awake has run.
  void awake() override { journal->push_back(scene().findObject("b") ? "finder.sees-b" : "finder.blind"); }
};

}  // namespace

// Waking is part of the load, while start waits for the first frame; in that frame every start
// runs before any update.
TEST_F(LifecycleTest, LoadedSceneCreatesEveryObjectBeforeAnyFirstFrame) {
  source->scenes["S"] = [&](engine::StagedObjects& s) {
    SceneObject& a = stage(s, "a");
    // Finder has to sit on the first object, ahead of b. Placed after b it would see b even if
    // objects were created and woken one at a time.
    a.addComponent<Finder>(&journal);
    add(a, "a");
    add(stage(s, "b"), "b");
  };
  ASSERT_TRUE(engine.loadSceneNow("S"));
  EXPECT_THAT(journal, ElementsAre("finder.sees-b", "a.awake", "a.enable", "b.awake", "b.enable"));
  journal.clear();
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("a.start", "b.start", "a.update", "b.update"));
}

TEST_F(LifecycleTest, ObjectMadeDuringAFrameStartsInTheNextFrame) {
  SceneObject& spawner = engine.scene().createObject("spawner");
  Recorder& r = add(spawner, "s");
  r.onUpdate = [&](Recorder&) {
    // Runs in the update of frame 2. The new object wakes and is enabled at once, still in frame
    // 2, and those entries are wiped by the clear below; only its start is left for frame 3.
    if (engine.time().frameCount() == 2) add(engine.scene().createObject("late"), "late");
  };
  engine.frame();
  engine.frame();
  journal.clear();
  engine.frame();
  // The late start comes before s.update because pending starts run ahead of the updates; among
  // the updates, creation order puts s first.
  EXPECT_THAT(journal, ElementsAre("late.start", "s.update", "late.update"));
}

TEST_F(LifecycleTest, InactiveObjectIsNotCreatedUntilActivated) {
  SceneObject& parent = engine.scene().createObject("parent");
  // Done before the child exists, so the child is inactive through its parent from its first
  // moment although its own flag is never touched.
  parent.setActive(false);
  SceneObject& child = engine.scene().createObject("child", &parent);
  add(child, "c");
  EXPECT_TRUE(journal.empty());
  engine.frame();
  EXPECT_TRUE(journal.empty());
  parent.setActive(true);
  // Activation wakes and enables the child inside setActive, without a frame in between.
  EXPECT_THAT(journal, ElementsAre("c.awake", "c.enable"));
  parent.setActive(false);
  parent.setActive(true);
  // Awake happens once in a lifetime; later switches give only a disable and enable pair. No start
  // appears because no frame follows the activation.
  EXPECT_THAT(journal, ElementsAre("c.awake", "c.enable", "c.disable", "c.enable"));
}

TEST_F(LifecycleTest, EnableAndDisableComeInPairsAndStartWaitsForEnable) {
  SceneObject& o = engine.scene().createObject("o");
  Recorder& r = add(o, "r");
  r.setEnabled(false);
  // Repeating the current state is no change, so the journal holds one disable, and likewise one
  // enable for the doubled call further down.
  r.setEnabled(false);
  // A frame passes while the component is off: it gets neither start nor update, and the start is
  // made up in the first frame after it is enabled.
  engine.frame();
  r.setEnabled(true);
  r.setEnabled(true);
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("r.awake", "r.enable", "r.disable", "r.enable", "r.start", "r.update"));
}

TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrameDisableFirst) {
  SceneObject& parent = engine.scene().createObject("p");
  SceneObject& child = engine.scene().createObject("c", &parent);
  add(parent, "p");
  add(child, "c");
  // Reports whether the object still exists. The plain references to parent and child must not be
  // used after the frame that destroys them.
  engine::Ref<SceneObject> childRef(&child);
  engine.frame();
  journal.clear();
  auto& killer = add(engine.scene().createObject("k"), "k");
  (void)killer;
  // Destroying the parent also takes its child, but only marks them: both still get their update
  // in the coming frame.
  engine.destroy(parent);
  EXPECT_TRUE(childRef);  // still there until the end of the frame
  engine.frame();
  EXPECT_FALSE(childRef);
  // Teardown goes in two rounds, parent before child in each: the whole subtree is disabled first,
  // then destroyed.
  EXPECT_THAT(journal, ElementsAre("k.awake", "k.enable", "k.start", "p.update", "c.update", "k.update", "p.disable",
                                   "c.disable", "p.destroy", "c.destroy"));
  EXPECT_EQ(engine.scene().findObject("c"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsOnTheGameClock) {
  SceneObject& o = engine.scene().createObject("o");
  engine::Ref<SceneObject> ref(&o);
  engine.destroy(o, 0.1);  // six frames of 1/60 s
  // Five frames reach 5/60, about 0.083 s, which is short of 0.1; the sixth brings the clock to
  // the deadline.
  for (int i = 0; i < 5; ++i) engine.frame();
  EXPECT_TRUE(ref);
  engine.frame();
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivorAndDestroysTheRest) {
  source->scenes["First"] = [&](engine::StagedObjects& s) {
    add(stage(s, "music"), "music");
    add(stage(s, "level"), "level");
  };
  source->scenes["Second"] = [&](engine::StagedObjects& s) { add(stage(s, "next"), "next"); };
  ASSERT_TRUE(engine.loadSceneNow("First"));
  engine.frame();
  SceneObject* music = engine.scene().findObject("music");
  engine.keepAcrossLoads(*music);
  // These references are taken before the load because the level object will be gone afterwards,
  // and asking the reference is the way to find that out.
  engine::Ref<Recorder> level(engine.scene().findObject("level")->getComponent<Recorder>());
  engine::Ref<Recorder> musicRec(music->getComponent<Recorder>());
  journal.clear();

  engine.loadScene("Second");
  EXPECT_EQ(engine.activeSceneName(), "First");  // replaced at the end of the frame
  engine.frame();
  EXPECT_EQ(engine.activeSceneName(), "Second");
  EXPECT_FALSE(level);
  ASSERT_TRUE(musicRec);
  EXPECT_EQ(musicRec->gameObject().scene(), &engine.scene());
  // The old scene plays its last frame in full, then level is torn down before next wakes. Music
  // shows neither disable nor destroy, and next has no start yet because the load came after this
  // frame's updates.
  EXPECT_THAT(journal, ElementsAre("music.update", "level.update", "level.disable", "level.destroy", "next.awake",
                                   "next.enable"));
  EXPECT_NE(engine.scene().findObject("music"), nullptr);
  EXPECT_THAT(engine.loadedScenes(), ElementsAre("First", "Second"));
}

TEST_F(LifecycleTest, FailedOrRefusedSceneLoadKeepsTheCurrentScene) {
  source->scenes["Here"] = [&](engine::StagedObjects& s) { add(stage(s, "x"), "x"); };
  ASSERT_TRUE(engine.loadSceneNow("Here"));
  // A name that is not a plain scene name is refused on the spot. "Missing" is accepted, since its
  // absence only shows when the load is carried out at the end of the frame.
  EXPECT_FALSE(engine.loadScene("../etc/passwd"));
  EXPECT_TRUE(engine.loadScene("Missing"));
  engine.frame();
  EXPECT_EQ(engine.activeSceneName(), "Here");
  EXPECT_NE(engine.scene().findObject("x"), nullptr);

  // Replacing the scene at once from inside a frame would pull the components out from under
  // the frame's own loop: it is refused, and the deferred load still works.
  struct LoadsNow : engine::Component {
    std::string error;
    // Starts as true so that a false result proves that update ran and was refused.
    bool result = true;
    void update() override { result = engine().loadSceneNow("There", &error); }
  };
  source->scenes["There"] = [&](engine::StagedObjects& s) { stage(s, "y"); };
  LoadsNow& now = engine.scene().createObject("loader").addComponent<LoadsNow>();
  engine.frame();
  engine.frame();
  // These checks belong before the load of "There", which destroys the loader object and leaves
  // this reference dangling.
  EXPECT_FALSE(now.result);
  EXPECT_NE(now.error.find("during a frame"), std::string::npos) << now.error;
  EXPECT_EQ(engine.activeSceneName(), "Here");
  EXPECT_TRUE(engine.loadScene("There"));
  engine.frame();
  EXPECT_EQ(engine.activeSceneName(), "There");
}

TEST_F(LifecycleTest, FindByTypeSeesActiveObjectsInCreationOrderIncludingBases) {
  struct Base : engine::Component {};
  struct Derived : Base {};
  SceneObject& a = engine.scene().createObject("a");
  SceneObject& b = engine.scene().createObject("b");
  SceneObject& c = engine.scene().createObject("c");
  Derived& d1 = a.addComponent<Derived>();
  Base& b2 = b.addComponent<Base>();
  c.addComponent<Derived>();
  c.setActive(false);
  EXPECT_EQ(engine.scene().find<Base>(), &d1);
  // A search by base type also returns derived components. The third object has one too but is
  // inactive, so it is left out.
  EXPECT_THAT(engine.scene().findAll<Base>(), ElementsAre(&d1, &b2));
  EXPECT_THAT(engine.scene().findAll<Derived>(), ElementsAre(&d1));
  EXPECT_EQ(a.getComponentInChildren<Base>(), &d1);
}

TEST_F(LifecycleTest, RememberedFindAllFollowsEveryChangeOfTheScene) {
  struct Probe : engine::Component {};
  SceneObject& a = engine.scene().createObject("a");
  Probe& p1 = a.addComponent<Probe>();
  auto enabledFirst = [&] { return engine.scene().findFirst<Probe>([](const Probe& p) { return p.enabled(); }); };
  EXPECT_THAT(engine.scene().findAll<Probe>(), ElementsAre(&p1));
  SceneObject& b = engine.scene().createObject("b");
  Probe& p2 = b.addComponent<Probe>();
  EXPECT_THAT(engine.scene().findAll<Probe>(), ElementsAre(&p1, &p2)) << "added";
  p1.setEnabled(false);
  EXPECT_EQ(enabledFirst(), &p2) << "the predicate runs on every call";
  b.setActive(false);
  // p1 is still disabled here and yet listed: only the object's active state hides a component
  // from findAll, not its own enabled flag.
  EXPECT_THAT(engine.scene().findAll<Probe>(), ElementsAre(&p1)) << "deactivated";
  EXPECT_EQ(enabledFirst(), nullptr);
  b.setActive(true);
  // b is active again at this point, so p2's absence below can only come from its destruction.
  // This destroys the component alone, at the end of the frame.
  engine.destroy(p2);
  engine.frame();
  EXPECT_THAT(engine.scene().findAll<Probe>(), ElementsAre(&p1)) << "destroyed";
}

// Objects added at the end (copies adopted, objects created) only extend what finds remember:
// the answers stay those of a search over the whole scene in creation order.
TEST_F(LifecycleTest, FindsAfterObjectsAreAppendedMatchAFullSearch) {
  struct Probe : engine::Component {};
  // Builds a one-object copy and hands it to the engine. The returned pointer stays valid because
  // the move transfers ownership of the object, not the object itself.
  auto copy = [&](bool active) {
    engine::StagedObjects staged;
    staged.objects.push_back(std::make_unique<SceneObject>("copy"));
    Probe& p = staged.objects[0]->addComponent<Probe>();
    staged.objects[0]->setActive(active);
    engine.adopt(std::move(staged));
    return &p;
  };
  engine::Scene& scene = engine.scene();
  // Both searches are asked while the scene has no Probe, so that an empty answer is remembered
  // and must later be extended.
  EXPECT_EQ(scene.find<Probe>(), nullptr);
  EXPECT_TRUE(scene.findAll<Probe>().empty());
  Probe* hidden = copy(false);
  Probe* first = copy(true);
  EXPECT_EQ(scene.find<Probe>(), first) << "a search that found none goes on";
  Probe* second = copy(true);
  SceneObject& made = scene.createObject("made");
  EXPECT_EQ(scene.find<Probe>(), first) << "a later copy does not come first";
  EXPECT_THAT(scene.findAll<Probe>(), ElementsAre(first, second));
  Probe& third = made.addComponent<Probe>();
  EXPECT_THAT(scene.findAll<Probe>(), ElementsAre(first, second, &third));
  // Here extending at the end is not enough: hidden was adopted first, so once active it must come
  // before all the others.
  hidden->gameObject().setActive(true);
  EXPECT_EQ(scene.find<Probe>(), hidden) << "an earlier object activated";
  EXPECT_THAT(scene.findAll<Probe>(), ElementsAre(hidden, first, second, &third));
}

TEST_F(LifecycleTest, HierarchyPlacementAndSiblings) {
  SceneObject& parent = engine.scene().createObject("p");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setLocalScale({2, 2, 1});
  parent.transform().setEulerAngles({0, 0, 90});
  SceneObject& a = engine.scene().createObject("a");
  a.transform().setPosition({10, 2, 0});
  // Keeps the world pose. The offset from the parent is (0, 2); turned back by 90° it is (2, 0),
  // and divided by the parent's scale of 2 it gives the local x of 1.
  ASSERT_TRUE(a.transform().setParent(&parent, true));
  EXPECT_NEAR(a.transform().position().y, 2, 1e-5);
  EXPECT_NEAR(a.transform().localPosition().x, 1, 1e-5);  // rotated back by 90° and halved
  EXPECT_NEAR(a.transform().lossyScale().x, 1, 1e-5);
  SceneObject& b = engine.scene().createObject("b", &parent);
  EXPECT_EQ(b.transform().siblingIndex(), 1);
  b.transform().setSiblingIndex(0);
  EXPECT_EQ(a.transform().siblingIndex(), 1);
  EXPECT_FALSE(parent.transform().setParent(&a));  // no cycles
  parent.transform().setPosition({0, 0, 0});
  EXPECT_NEAR(a.transform().position().x, 0, 1e-5);  // children follow
  EXPECT_NEAR(a.transform().eulerAngles().z, 0, 1e-3);
}

namespace {
// Writes its updates down; pauses its updates when asked to, and can be woken by anyone.
struct Napper : engine::Component {
  std::vector<std::string>* journal;
  std::string tag;
  bool napNext = false;
  std::function<void()> onUpdate;
  Napper(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
  void update() override {
    journal->push_back(tag);
    if (onUpdate) onUpdate();
    // The hook above runs first, so it can still ask for a nap in the same call. The request is
    // cleared as it is used, so one request pauses once.
    if (napNext) napNext = false, pauseUpdates();
  }
  void wake() { resumeUpdates(); }
};
}  // namespace

// Components paused, disabled or enabled during a pass, on both sides of the 64th slot: each is
// called in the pass exactly when it is running, started and awake at its turn, in creation order.
TEST_F(LifecycleTest, PausedUpdatesResumeInCreationOrderAndInactiveOnesAreSkipped) {
  SceneObject& o = engine.scene().createObject("o");
  std::vector<Napper*> n;
  // Tags are creation indexes, so the journal shows the call order directly. Seventy components
  // put 66 to 68 beyond the 64th slot and 0 to 3 well before it.
  for (int i = 0; i < 70; ++i) n.push_back(&o.addComponent<Napper>(&journal, std::to_string(i)));
  engine.frame();  // every one starts
  // Leaves 0 and 1 untouched and only 3, 66 and 68 enabled among the rest.
  for (int i = 2; i < 70; ++i) n[i]->setEnabled(i == 3 || i == 66 || i == 68);
  journal.clear();
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("0", "1", "3", "66", "68"));

  // 66 pauses itself; 0 enables 67 (after it: called in this pass); 68 enables 2 (before it:
  // not called until the next frame) and disables 3 (already called).
  n[66]->napNext = true;
  n[0]->onUpdate = [&] { n[67]->setEnabled(true); };
  n[68]->onUpdate = [&] { n[2]->setEnabled(true), n[3]->setEnabled(false); };
  journal.clear();
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("0", "1", "3", "66", "67", "68"));
  n[0]->onUpdate = n[68]->onUpdate = nullptr;
  journal.clear();
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("0", "1", "2", "67", "68")) << "66 paused";

  // Disabled and enabled again, 66 stays paused; woken by 1 it is called in the same pass, and
  // 1 paused and woken by 67 (after it) waits for the next frame.
  n[66]->setEnabled(false);
  n[66]->setEnabled(true);
  // Paused and enabled are separate states, so switching a component off and on does not wake it.
  EXPECT_TRUE(n[66]->updatesPaused());
  n[1]->napNext = true;
  n[1]->onUpdate = [&] { n[66]->wake(); };
  n[67]->onUpdate = [&] { n[1]->wake(); };
  journal.clear();
  engine.frame();
  // Component 1 appears once: it had its turn before 67 woke it. The next frame shows it running
  // again, which proves that the wake was not lost.
  EXPECT_THAT(journal, ElementsAre("0", "1", "2", "66", "67", "68"));
  n[1]->onUpdate = n[67]->onUpdate = nullptr;
  journal.clear();
  engine.frame();
  EXPECT_THAT(journal, ElementsAre("0", "1", "2", "66", "67", "68"));
}
