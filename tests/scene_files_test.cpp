/*
 * Exercises the path from JSON text to live objects: scenes and templates are written to a
 * temporary folder, read through a scene source and checked as objects, fields, references and
 * error messages. The component types below exist to be registered once in the global registry,
 * which links the names used in the JSON to C++ members. Each test gets a fresh fixture whose
 * engine and source share one folder, so a test writes its files first and loads or copies them
 * afterwards. Most checks go through the engine; the comparison of repeated builds asks the source
 * directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"

namespace fs = std::filesystem;
using engine::Engine;
using engine::SceneObject;

namespace {

enum class Mood { Calm, Angry };

// One field for each kind of value the tests read from JSON, plus two methods for authored calls.
// The defaults matter: a field left out of the JSON keeps them, so a count of 5 after AddCount(5)
// shows that it started at 0.
struct Thing : engine::Component {
  float speed = 1;
  int count = 0;
  bool flag = false;
  std::string label;
  glm::vec3 offset{0.0f};
  engine::Color tint;
  Mood mood = Mood::Calm;
  std::vector<float> weights;
  engine::Ref<SceneObject> buddy;
  // Written in JSON as the id of an object, but it resolves to the Thing on that object. Loading
  // fails if the object exists without such a component.
  engine::Ref<Thing> otherThing;
  engine::TemplateRef spawn;
  engine::AuthoredEvent onPoke;
  int pokes = 0;
  // Takes no argument, so an authored call that passes one is refused. AddCount is its counterpart
  // with an argument.
  void Poke() { ++pokes; }
  void AddCount(int n) { count += n; }
};

// A field type of the test's own, read as [lo, hi] by its codec.
struct Span {
  float lo = 0, hi = 1;
};

// Fields of a codec of its own and lists of the types whose codecs are shared by every T.
struct Gauge : engine::Component {
  Span span;
  std::vector<Span> marks;
  // Not empty by default, so reading a list must replace what is there: three values in the file
  // have to give three, not four.
  std::vector<Mood> moods{Mood::Angry};
  std::vector<engine::Ref<Thing>> things;
};

// Makes copies of a template: `atWake` of them in awake(), `perFrame` more every frame.
struct Breeder : engine::Component {
  engine::TemplateRef spawn;
  int atWake = 0, perFrame = 0;
  void awake() override {
    // Each copy of a template that holds a Breeder runs its own awake(), so a template that spawns
    // itself here nests one level deeper with each copy.
    for (int i = 0; i < atWake; ++i) engine().instantiate(spawn.name);
  }
  void update() override {
    // Here growth is by frame instead of by nesting: with perFrame = 2 each copy adds two, so the
    // total triples every frame.
    for (int i = 0; i < perFrame; ++i) engine().instantiate(spawn.name);
  }
};

}  // namespace

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses the primary template. It also has to come before the registration of Gauge, which
// uses Span as a field type.
template <>
struct engine::FieldCodec<Span> {
  static void read(const Json& j, Span& out, LoadContext& ctx) {
    // The size is tested before the elements are indexed, and the || chain stops at the first
    // failure, so [1] never reaches j[1]. A refused value returns before `out` is written. The
    // message holds only the expectation; the errors checked below show the field name put in
    // front of it.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      return ctx.fail("expected a span [lo, hi], got " + jsonTypeName(j));
    out = {j[0].get<float>(), j[1].get<float>()};
  }
};
template <>
struct engine::FieldDoc<Span> {
  // The name is reused inside other descriptions: a vector of Span is documented as "list of span
  // [lo, hi]".
  static FieldType type() { return {"span [lo, hi]", {{"type", "array"}}}; }
  static Json value(const Span& s) { return Json::array({s.lo, s.hi}); }
};
// Follows both specializations, since a specialization must be declared before the first use that
// would instantiate the general template.
template struct engine::FieldOpsFor<Span>;

namespace {

// Runs from every fixture constructor, but the registry is global and outlives the fixtures. The
// address of this function is the key that lets the body run only the first time.
void registerTestTypes() {
  if (!engine::ComponentRegistry::firstTime(&registerTestTypes)) return;
  // The order of this list shows up in messages and documentation, as in "one of: Calm, Angry".
  engine::EnumNames<Mood>::set({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
  engine::ComponentRegistry::global()
      .add<Thing>("Thing")
      .alias("Thign")
      .field("speed", &Thing::speed)
      .field("count", &Thing::count)
      .field("flag", &Thing::flag)
      .field("label", &Thing::label)
      .field("offset", &Thing::offset)
      .field("tint", &Thing::tint)
      .field("mood", &Thing::mood)
      .field("weights", &Thing::weights)
      .field("buddy", &Thing::buddy)
      .field("otherThing", &Thing::otherThing)
      .field("spawn", &Thing::spawn)
      .field("onPoke", &Thing::onPoke)
      .method("Poke", &Thing::Poke)
      .method("AddCount", &Thing::AddCount);
  engine::ComponentRegistry::global()
      .add<Breeder>("Breeder")
      .field("spawn", &Breeder::spawn)
      .field("atWake", &Breeder::atWake)
      .field("perFrame", &Breeder::perFrame);
  engine::ComponentRegistry::global()
      .add<Gauge>("Gauge")
      .field("span", &Gauge::span)
      .field("marks", &Gauge::marks)
      .field("moods", &Gauge::moods)
      .field("things", &Gauge::things);
}

// GoogleTest builds a new fixture for each test, so files, source and engine are not carried from
// one test to the next. The component registry and the log are global and do carry over.
struct SceneFilesTest : ::testing::Test {
  fs::path dir;
  // The same source the engine uses, kept here so that a test can build staged objects without
  // loading a scene.
  std::shared_ptr<engine::SceneFileSource> source;
  Engine eng;

  SceneFilesTest() {
    registerTestTypes();
    // Test name and process id together keep apart the folders of tests that run at the same time
    // in separate processes.
    dir = fs::temp_directory_path() /
          ("cupful-scenes-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    // The folders must exist before write() is used, because opening an ofstream does not create
    // directories.
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    source = std::make_shared<engine::SceneFileSource>(dir);
    eng.setSceneSource(source);
  }
  // This body runs before the members are destroyed, so the teardown of the engine and source must
  // not need the files.
  ~SceneFilesTest() override { fs::remove_all(dir); }

  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next load. An existing file is replaced, which the tests use to change a scene.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  // Every call overwrites the same Bad.json, so the file named in an error is known beforehand.
  // The expectation is not fatal: if the load succeeds, the test is marked as failed and still
  // goes on.
  std::string loadError(const std::string& sceneText) {
    write("scenes/Bad.json", sceneText);
    std::string err;
    EXPECT_FALSE(eng.loadSceneNow("Bad", &err));
    return err;
  }
};

}  // namespace

TEST_F(SceneFilesTest, LoadsObjectsFieldsHierarchyTemplatesAndEvents) {
  // "buddy" names an id inside the template, so every copy has to resolve it to its own lid.
  write("templates/Crate.json", R"({"objects": [
    {"id": "root", "components": [{"type": "Thing", "speed": 2, "buddy": "lid"}]},
    {"id": "lid", "parent": "root", "position": [0, 1], "components": [{"type": "Thing", "label": "lid"}]}
  ]})");
  // The scene refers both backwards ("world") and forwards ("box", listed after "a"), so
  // references cannot depend on the order of objects. In the overrides, "Thing" means the
  // component on the root of the copy and "lid/Thing" the one on its child.
  write("scenes/Good.json", R"({"objects": [
    {"id": "world", "name": "World", "position": [1, 2, 3], "rotation": 90, "scale": 2},
    {"id": "a", "parent": "world", "active": false, "components": [
      {"type": "Thing", "speed": 3.5, "count": 4, "flag": true, "label": "hi", "offset": [1, 2],
       "tint": "#ff000080", "mood": "Angry", "weights": [0.5, 1], "buddy": "world", "otherThing": "box",
       "spawn": "Crate", "onPoke": [{"target": "box", "call": "Thing.AddCount", "arg": 5},
                                    {"target": "a", "call": "SceneObject.SetActive", "arg": true}]}]},
    {"id": "box", "template": "Crate", "position": [5, 0], "overrides": {"Thing": {"speed": 9}, "lid/Thing": {"count": 7}}}
  ]})");
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("Good", &err)) << err;
  engine::Scene& s = eng.scene();
  SceneObject* world = s.findObject("World");
  // This object is inactive and was given no name, so the lookup must include inactive objects and
  // accept the id.
  SceneObject* a = s.findObject("a");
  ASSERT_TRUE(world && a);
  EXPECT_EQ(a->transform().parent(), world);
  EXPECT_FALSE(a->activeSelf());
  // A single number as rotation is an angle in degrees about z.
  EXPECT_NEAR(world->transform().eulerAngles().z, 90, 1e-3);
  Thing* t = a->getComponent<Thing>();
  EXPECT_FLOAT_EQ(t->speed, 3.5f);
  EXPECT_EQ(t->count, 4);
  EXPECT_TRUE(t->flag);
  EXPECT_EQ(t->label, "hi");
  EXPECT_FLOAT_EQ(t->offset.y, 2);
  // The last two hex digits are alpha: 80 is 128, so about 0.502.
  EXPECT_NEAR(t->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(t->mood, Mood::Angry);
  EXPECT_THAT(t->weights, testing::ElementsAre(0.5f, 1.0f));
  EXPECT_EQ(t->buddy.get(), world);
  EXPECT_EQ(t->spawn.name, "Crate");

  SceneObject* box = s.findObject("box");
  ASSERT_TRUE(box);
  Thing* boxThing = box->getComponent<Thing>();
  EXPECT_EQ(t->otherThing.get(), boxThing);
  EXPECT_FLOAT_EQ(boxThing->speed, 9);                    // override
  // Fatal on purpose, because child(0) below needs a child to exist.
  ASSERT_EQ(box->transform().childCount(), 1u);
  SceneObject* lid = box->transform().child(0);
  EXPECT_EQ(boxThing->buddy.get(), lid);                   // reference inside the template
  EXPECT_EQ(lid->getComponent<Thing>()->count, 7);         // override of a child
  // World position: the copy stands at x = 5 and the lid is at x = 0 relative to it, which gives
  // 5.
  EXPECT_NEAR(lid->transform().position().x, 5, 1e-5);

  // Runs both authored calls: AddCount takes the box from 0 to 5 and SetActive switches "a" on.
  // The event belongs to a component whose object is still inactive when it is invoked.
  t->onPoke.invoke();
  EXPECT_EQ(boxThing->count, 5);
  EXPECT_TRUE(a->activeSelf());

  SceneObject* copy = eng.instantiate("Crate");
  ASSERT_TRUE(copy);
  EXPECT_FLOAT_EQ(copy->getComponent<Thing>()->speed, 2);  // templates are not changed by overrides
}

// A scene loaded again and a template copied again are made from what their first build
// recorded: each copy must be that build object for object, field for field, with its
// references (at every depth of templates) pointing into the copy itself.
// A type registered with an alias (a misspelling kept for files written with it) is found under
// both names, in a component entry and in an authored call.
TEST_F(SceneFilesTest, FieldTypesOfOwnCodecsAndListsReadAndDocument) {
  // A null in a list of references is allowed and stays as an empty reference, so the list keeps
  // its length of two.
  write("scenes/Good.json", R"({"objects": [
    {"id": "g", "components": [{"type": "Gauge", "span": [2, 3], "marks": [[0, 1], [4, 5]],
                                "moods": ["Calm", "Angry", "Calm"], "things": ["t", null]}]},
    {"id": "t", "components": [{"type": "Thing"}]}
  ]})");
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("Good", &err)) << err;
  const auto* g = eng.scene().findObject("g")->getComponent<Gauge>();
  EXPECT_EQ(g->span.lo, 2);
  EXPECT_EQ(g->span.hi, 3);
  ASSERT_EQ(g->marks.size(), 2u);
  EXPECT_EQ(g->marks[1].hi, 5);
  EXPECT_EQ(g->moods, (std::vector<Mood>{Mood::Calm, Mood::Angry, Mood::Calm}));
  ASSERT_EQ(g->things.size(), 2u);
  EXPECT_EQ(g->things[0].get(), eng.scene().findObject("t")->getComponent<Thing>());
  EXPECT_FALSE(g->things[1]);

  const engine::TypeInfo& info = *engine::ComponentRegistry::global().find("Gauge");
  // An untouched Gauge supplies the defaults that the documentation prints.
  const Gauge fresh;
  const std::pair<const char*, const char*> docs[] = {
      {"span", "span [lo, hi]"},
      {"marks", "list of span [lo, hi]"},
      {"moods", "list of one of Calm, Angry"},
      {"things", "list of object id (with the component)"}};
  for (auto [field, type] : docs) EXPECT_EQ(info.field(field)->type().name, type) << field;
  EXPECT_EQ(info.field("span")->value(fresh).dump(), "[0.0,1.0]");
  EXPECT_EQ(info.field("moods")->value(fresh).dump(), R"(["Angry"])");
  // References are written as null whether set or not: here the first entry does point to a Thing
  // and the second is empty.
  EXPECT_EQ(info.field("things")->value(*g).dump(), "[null,null]");

  // Each entry is a fragment of a Gauge component and the message it must cause. An error in a
  // list element names the field, not the position in the list.
  const std::pair<const char*, const char*> bad[] = {
      {R"("span": [1])", "field 'span': expected a span [lo, hi], got an array"},
      {R"("marks": [[0, 1], "x"])", "field 'marks': expected a span [lo, hi], got a text"},
      {R"("moods": ["Calm", "Sleepy"])", "field 'moods': unknown value \"Sleepy\" (one of: Calm, Angry)"},
      {R"("things": ["nobody"])", "field 'things': refers to object 'nobody', which does not exist"}};
  for (auto [value, message] : bad) {
    // The fragment is wrapped in a whole scene, so what fails is the field and not the JSON around
    // it.
    err = loadError(std::string(R"({"objects": [{"id": "a", "components": [{"type": "Gauge", )") + value + "}]}]}");
    EXPECT_NE(err.find(message), std::string::npos) << value << "\n got: " << err;
  }
}

TEST_F(SceneFilesTest, AnAliasNamesTheTypeInFilesAndCalls) {
  // Both uses of the alias are mixed with the real name: "b" is declared as "Thing" but called
  // through "Thign.AddCount", and its count goes from 0 to 3.
  write("scenes/Alias.json", R"({"objects": [
    {"id": "a", "components": [{"type": "Thign", "count": 2, "onPoke": [{"target": "b", "call": "Thign.AddCount", "arg": 3}]}]},
    {"id": "b", "components": [{"type": "Thing"}]}
  ]})");
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("Alias", &err)) << err;
  Thing* a = eng.scene().findObject("a")->getComponent<Thing>();
  Thing* b = eng.scene().findObject("b")->getComponent<Thing>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->count, 2);
  a->onPoke.invoke();
  EXPECT_EQ(b->count, 3);
}

TEST_F(SceneFilesTest, CopiesFromThePrototypeEqualTheFirstBuild) {
  // The two objects refer to each other, so a copy that kept pointers to an earlier build would be
  // noticed.
  write("templates/Lid.json", R"({"objects": [
    {"id": "lid", "scale": 0.5, "components": [{"type": "Thing", "label": "lid", "buddy": "knob"}]},
    {"id": "knob", "parent": "lid", "active": false, "components": [{"type": "Thing", "otherThing": "lid"}]}
  ]})");
  // A template within a template: "top/knob" reaches an object inside the nested Lid, and the
  // override sets a count two levels down.
  write("templates/Crate.json", R"({"objects": [
    {"id": "root", "components": [{"type": "Thing", "speed": 2, "buddy": "top/knob", "enabled": false}]},
    {"id": "top", "template": "Lid", "parent": "root", "position": [0, 1], "overrides": {"knob/Thing": {"count": 3}}}
  ]})");
  // "box/top" leads through the Crate copy to the root of the nested Lid. The second copy, box2,
  // has no overrides and must not pick up the speed of 9 from the first.
  write("scenes/Good.json", R"({"objects": [
    {"id": "world", "name": "World", "position": [1, 2, 3], "rotation": 90},
    {"id": "a", "parent": "world", "components": [
      {"type": "Thing", "tint": "#ff000080", "mood": "Angry", "weights": [0.5, 1], "otherThing": "box/top",
       "spawn": "Crate", "onPoke": [{"target": "box", "call": "Thing.AddCount", "arg": 5}]}]},
    {"id": "box", "template": "Crate", "parent": "world", "overrides": {"Thing": {"speed": 9}}},
    {"id": "box2", "template": "Crate"}
  ]})");
  // Every object with its name, parent, flags, pose and fields; references as places in the copy.
  auto describe = [](const engine::StagedObjects& staged) {
    // Turns a pointer into its index in the staged list, because addresses differ between builds
    // while indexes can be compared. "outside" marks a reference that leaves the copy, for example
    // into an earlier build, and "none" an empty one.
    auto place = [&](const SceneObject* o) {
      for (size_t i = 0; i < staged.objects.size(); ++i)
        if (staged.objects[i].get() == o) return std::to_string(i);
      return std::string(o ? "outside" : "none");
    };
    std::string out;
    for (const auto& o : staged.objects) {
      const engine::Transform& t = o->transform();
      out += o->name() + " parent " + place(t.parent()) + (o->activeSelf() ? "" : " inactive") + " at " +
             std::to_string(t.localPosition().x) + "," + std::to_string(t.localPosition().y) + " turned " +
             std::to_string(t.localEulerAngles().z) + " scale " + std::to_string(t.localScale().x) + "\n";
      for (const auto& c : o->components()) {
        const engine::TypeInfo* info = engine::ComponentRegistry::global().typeOf(*c);
        out += "  " + info->name + (c->enabled() ? "" : " disabled");
        for (const auto& f : info->fields)
          if (f.writeValue) out += " " + f.name + "=" + f.value(*c).dump();
        // References come out of value() as null, so the loop above cannot tell where they point.
        // Their targets are added by hand, as is the target of each authored call.
        if (auto* thing = dynamic_cast<const Thing*>(c.get())) {
          out += " buddy->" + place(thing->buddy.get());
          out += " otherThing->" + place(thing->otherThing ? &thing->otherThing->gameObject() : nullptr);
          for (const auto& call : thing->onPoke.calls) out += " call->" + place(call.target.get());
        }
        out += "\n";
      }
    }
    return out;
  };
  // Describes the objects while `staged` still owns them and returns only text, so nothing points
  // into a build after it is freed.
  auto build = [&](auto how) {
    engine::StagedObjects staged;
    std::string err;
    EXPECT_TRUE(how(staged, err)) << err;
    return describe(staged);
  };
  auto scene = [&](engine::StagedObjects& st, std::string& e) { return source->buildScene("Good", st, e); };
  auto crate = [&](engine::StagedObjects& st, std::string& e) { return source->buildTemplate("Crate", st, e); };
  const std::string first = build(scene);
  // Makes sure the nested override arrived at all; comparing the builds alone would also pass if
  // each of them lost it.
  EXPECT_THAT(first, testing::HasSubstr("count=3"));
  EXPECT_EQ(build(scene), first);  // built again, and kept: a scene loaded more than once
  EXPECT_EQ(build(scene), first);  // copied
  const std::string firstCrate = build(crate);
  EXPECT_EQ(build(crate), firstCrate);
  // The text depends on the format above and on "speed" being the first registered field of Thing.
  EXPECT_THAT(firstCrate, testing::HasSubstr("Thing disabled speed=2"));

  // A scene file that changed is built anew.
  write("scenes/Good.json", R"({"objects": [{"id": "only", "components": [{"type": "Thing", "count": 8}]}]})");
  EXPECT_THAT(build(scene), testing::HasSubstr("count=8"));
  // Asked twice so that what is kept for later copies is also the new file and not the former
  // scene.
  EXPECT_THAT(build(scene), testing::HasSubstr("count=8"));
}

TEST_F(SceneFilesTest, AnObjectOfATemplateCopyIsAParentByItsInnerIdRootIncluded) {
  write("templates/Crate.json", R"({"objects": [
    {"id": "root", "components": [{"type": "Thing"}]},
    {"id": "lid", "parent": "root", "components": [{"type": "Thing"}]}
  ]})");
  // The copy has two names for its root: "box", its id in the scene, and "box/root", the inner id.
  // Both must give the same object, as parent and as reference.
  write("scenes/Good.json", R"({"objects": [
    {"id": "box", "template": "Crate"},
    {"id": "onRoot", "parent": "box/root"},
    {"id": "onLid", "parent": "box/lid", "components": [{"type": "Thing", "buddy": "box/root"}]},
    {"id": "onCopy", "parent": "box"}
  ]})");
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("Good", &err)) << err;
  engine::Scene& s = eng.scene();
  SceneObject* box = s.findObject("box");
  EXPECT_EQ(s.findObject("onRoot")->transform().parent(), box);
  EXPECT_EQ(s.findObject("onCopy")->transform().parent(), box);
  // Counts on the lid being the first child of the box, ahead of the scene objects attached to it.
  EXPECT_EQ(s.findObject("onLid")->transform().parent(), box->transform().child(0));
  EXPECT_EQ(s.findObject("onLid")->getComponent<Thing>()->buddy.get(), box);
  EXPECT_NE(loadError(R"({"objects": [{"id": "box", "template": "Crate"}, {"id": "x", "parent": "box/nothing"}]})")
                .find("box/nothing"),
            std::string::npos);
}

TEST_F(SceneFilesTest, BadFilesAreRefusedWithTheirLocationAndNothingChanges) {
  // Stays loaded through the whole test, so that every refused load can be checked for having left
  // it alone.
  write("scenes/Keep.json", R"({"objects": [{"id": "keeper"}]})");
  // 1e999 is too large for a double. It sits in a template, so the error has to name Huge.json as
  // well as the scene that uses it.
  write("templates/Huge.json", R"({"objects": [{"id": "r", "scale": 1e999}]})");
  ASSERT_TRUE(eng.loadSceneNow("Keep"));
  struct Case {
    std::string text;
    const char* message;
  };
  // Messages are matched as parts of the full error. The number cases mark the limits of a 32-bit
  // int, which ends at 2147483647: 5000000000 is whole but too large, -3000000000.0 counts as
  // whole despite its decimal point and is too small, while 1.5 and 1e300 are not accepted as
  // whole numbers. The last case opens 200 brackets against a limit of 128.
  const Case cases[] = {
      {R"({"objects": [ {"id": "a",  ]})", "malformed JSON"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
       "object 'a', component 'Nope': unknown component type 'Nope'"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "sped": 1}]}]})",
       "object 'a', component 'Thing': unknown field 'sped'"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "speed": "fast"}]}]})",
       "object 'a', component 'Thing', field 'speed': expected a number, got a text"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "count": 1.5}]}]})",
       "field 'count': expected a whole number"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "count": 5000000000}]}]})",
       "field 'count': the whole number 5000000000 is out of range"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "count": -3000000000.0}]}]})",
       "field 'count': the whole number -3000000000.0 is out of range"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "count": 1e300}]}]})",
       "field 'count': expected a whole number"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "onPoke": [{"target": "a", "call": "Thing.AddCount", "arg": 18446744073709551615}]}]}]})",
       "field 'onPoke': a call's \"arg\" 18446744073709551615 is out of range"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "mood": "Sleepy"}]}]})",
       "field 'mood': unknown value \"Sleepy\" (one of: Calm, Angry)"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "buddy": "ghost"}]}]})",
       "field 'buddy': refers to object 'ghost', which does not exist"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "otherThing": "b"}]}, {"id": "b"}]})",
       "field 'otherThing': object 'b' has no component"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "spawn": "../../etc/passwd"}]}]})",
       "field 'spawn': template '../../etc/passwd' does not exist"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "onPoke": [{"target": "a", "call": "Thing.Fly"}]}]}]})",
       "field 'onPoke': Thing has no method \"Fly\""},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "onPoke": [{"target": "a", "call": "Thing.Poke", "arg": true}]}]}]})",
       "wrong kind of argument"},
      {R"({"objects": [{"id": "a", "parent": "nobody"}]})", "object 'a', parent: refers to object 'nobody'"},
      {R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})", "one of its children"},
      {R"({"objects": [{"id": "a"}, {"id": "a"}]})", "object 'a': duplicate id"},
      {R"({"objects": [{"id": "a", "positon": [1, 2]}]})", "object 'a': unknown key 'positon'"},
      {R"({"objects": [{"id": "a", "template": "Missing"}]})", "template 'Missing' does not exist"},
      {R"({"things": []})", "unknown key 'things'"},
      {R"({"objects": [{"id": "a", "parent": ""}]})", "object 'a', parent: is empty"},
      {R"({"objects": [{"id": "a", "template": "Huge"}]})", "Huge.json: malformed JSON: [json.exception.out_of_range.406]"},
      {R"({"objects": [{"id": "a", "position": [1e999, 0]}]})", "malformed JSON: [json.exception.out_of_range.406] number overflow"},
      {R"({"objects": [{"id": "a", "components": [{"type": "Thing", "weights": )" + std::string(200, '[') +
           std::string(200, ']') + "}]}]}",
       "malformed JSON: nested deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    std::string err = loadError(c.text);
    EXPECT_NE(err.find(c.message), std::string::npos) << "for " << c.text << "\n got: " << err;
    EXPECT_NE(err.find("Bad.json"), std::string::npos) << err;
    // A failed load must not leave a half-built scene: the former one is still active and its
    // object can still be found.
    EXPECT_EQ(eng.activeSceneName(), "Keep");
    EXPECT_NE(eng.scene().findObject("keeper"), nullptr);
  }
  std::string err;
  // The path would lead to the existing Keep.json, so it is refused for its form and not because
  // the file is missing.
  EXPECT_FALSE(eng.loadSceneNow("../scenes/Keep", &err));
  EXPECT_NE(err.find("not a plain name"), std::string::npos);
}

TEST_F(SceneFilesTest, TemplateThatContainsItselfIsRefused) {
  // Building Loop needs a copy of Loop, which needs another, without end. Both ways in are tried:
  // a direct copy gives null, and a scene that uses the template fails to load with a message.
  write("templates/Loop.json", R"({"objects": [{"id": "r"}, {"id": "again", "parent": "r", "template": "Loop"}]})");
  EXPECT_EQ(eng.instantiate("Loop"), nullptr);
  std::string err = loadError(R"({"objects": [{"id": "x", "template": "Loop"}]})");
  EXPECT_NE(err.find("contains itself"), std::string::npos) << err;
}

// A copy that copies itself stops at a fixed nesting and a fixed count per frame, with one
// message, instead of growing until memory runs out.
TEST_F(SceneFilesTest, TemplateThatCopiesItselfAtRunTimeIsCapped) {
  write("templates/Nest.json", R"({"objects": [{"components": [{"type": "Breeder", "spawn": "Nest", "atWake": 1}]}]})");
  write("templates/Swarm.json", R"({"objects": [{"components": [{"type": "Breeder", "spawn": "Swarm", "perFrame": 2}]}]})");
  write("scenes/Empty.json", R"({"objects": []})");
  ASSERT_TRUE(eng.loadSceneNow("Empty"));
  // Counts only lines of level Error, since the last clear(), so other log output does not disturb
  // the checks.
  const auto errors = [] {
    return std::count_if(engine::Log::lines().begin(), engine::Log::lines().end(),
                         [](const engine::LogLine& l) { return l.level == engine::LogLevel::Error; });
  };
  engine::Log::setEcho(false);
  engine::Log::clear();
  eng.frame();
  ASSERT_NE(eng.instantiate("Nest"), nullptr);
  // The chain is cut at the limit but not undone: the outermost copy is returned and exactly as
  // many Breeders remain as levels are allowed.
  EXPECT_EQ(eng.scene().findAll<Breeder>().size(), size_t{Engine::kMaxCopyNesting});
  EXPECT_EQ(errors(), 1);
  EXPECT_THAT(engine::Log::lines().back().text, testing::HasSubstr("nest deeper than 32"));

  // Starts over from an empty scene, so that the bound below is about Swarm copies and not the
  // Nest chain.
  ASSERT_TRUE(eng.loadSceneNow("Empty"));
  engine::Log::clear();
  eng.instantiate("Swarm");
  for (int i = 0; i < 14; ++i) eng.frame();  // 1, 3, 9, ... copies would be 4.7 million
  // One starting copy plus at most the limit for each of 14 frames; with the 2000 named in the
  // message that is 28001. After 7 frames there are 2187 copies, which ask for 4374 more in the
  // eighth, so the cap is first met there.
  EXPECT_LE(eng.scene().findAll<Breeder>().size(), size_t{1 + 14 * Engine::kMaxCopiesPerFrame});
  // The cap is met in several frames, yet only one error may be logged.
  EXPECT_EQ(errors(), 1);
  EXPECT_THAT(engine::Log::lines().back().text, testing::HasSubstr("more than 2000 copies in one frame"));
  // The echo setting belongs to the global log, so it is switched back on for the tests that
  // follow.
  engine::Log::setEcho(true);
}
