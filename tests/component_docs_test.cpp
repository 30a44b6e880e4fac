// The component registry as the one description of the scene-file types: every field says
// what it means, the generated documents match it, and a scene that lacks a service a
// component needs says so once. The documents are read from the program itself, so that
// types registered by other tests of this process stay out of them.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run.h"
#include "platform/log/log.h"
#include "platform/scene/component_docs.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "program_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using testing_support::readTextFile;

const fs::path kDocs = fs::path(CUPFUL_TEST_DIR) / ".." / "docs";

// The exit status is checked with EXPECT, because ASSERT cannot be used in a function that returns
// a value. After a failed run the caller therefore still gets the output, and parsing it as JSON
// may then throw.
std::string programDocument(const std::string& format) {
  auto r = testing_support::runCupful({"--components", format});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

nlohmann::json programComponents() { return nlohmann::json::parse(programDocument("json")); }

}  // namespace

TEST(ComponentDocsTest, EveryFieldSaysWhatItMeans) {
  for (const auto& t : programComponents())
    for (const auto& f : t["fields"])
      if (f["meaning"].get<std::string>().empty())
        ADD_FAILURE() << t["type"].get<std::string>() << "." << f["name"].get<std::string>() << " has no meaning: give its registration a one-line meaning as the last argument, "
                  << ".field(\"name\", &Type::member, \"what it does\"), then run scripts/gen-docs";
}

TEST(ComponentDocsTest, GeneratedDocumentsAreUpToDate) {
  const struct {
    const char* format;
    const char* file;
  } docs[] = {{"markdown", "components.md"}, {"schema", "scene.schema.json"}};
  // Equality is wrapped in EXPECT_TRUE so that a mismatch prints the short message below and not
  // two whole documents. The texts must match exactly, so a difference in spacing alone also
  // fails.
  for (const auto& d : docs)
    EXPECT_TRUE(readTextFile(kDocs / d.file) == programDocument(d.format))
        << "docs/" << d.file << " is out of date with the component registry: run scripts/gen-docs and commit it";
}

TEST(ComponentDocsTest, FieldsCarryTypeAndDefaultFromTheMember) {
  // Fetched once and searched for every case, since each call to programComponents runs the
  // program again.
  const nlohmann::json all = programComponents();
  auto field = [&](const std::string& type, const std::string& name) {
    for (const auto& t : all)
      if (t["type"] == type)
        for (const auto& f : t["fields"])
          if (f["name"] == name) return f;
    // A type or field that is not found gives a null value. The ASSERT_TRUE on is_object below
    // then stops the test before anything indexes into it.
    return nlohmann::json();
  };
  struct Case {
    const char* type;
    const char* field;
    const char* typeName;
    nlohmann::json def;
  };
  const Case cases[] = {
      {"ShapeSpawnStarter", "delayToNextSpawn", "number", 0.3},   // a float shown as its shortest decimal
      {"AutoSpawner", "spawnsNumber", "whole number", -1},
      {"Rigidbody2D", "bodyType", "one of Dynamic, Kinematic, Static", "Dynamic"},
      {"Button", "pressedTint", "colour \"#rrggbb(aa)\" or [r, g, b, a]", "#d1d1d1ff"},
      {"ObjectPool", "template", "template name", nullptr},
      {"Button", "onClick", "authored calls", nlohmann::json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    const nlohmann::json f = field(c.type, c.field);
    ASSERT_TRUE(f.is_object());
    EXPECT_EQ(f["type"], c.typeName);
    // The value must match as JSON: nullptr in the table means a default of null, not a default
    // left out. For 0.3 the decimal matters, because the float widened to double is about
    // 0.300000012 and would not be equal.
    EXPECT_EQ(f["default"], c.def);
    EXPECT_FALSE(f["meaning"].get<std::string>().empty());
  }
}

TEST(ComponentDocsTest, SchemaNamesEveryPlaceableTypeAndItsFields) {
  // This test reads the registry of its own process, so it has to fill it first. Types added by
  // other tests may be present too, which does no harm because the schema is built from the same
  // registry.
  cupful::app::registerAllComponents();
  const auto& registry = engine::ComponentRegistry::global();
  const nlohmann::json schema = engine::sceneFileSchema(registry);
  const auto& defs = schema["$defs"];
  const auto& placeable = defs["component"]["properties"]["type"]["enum"];
  for (const std::string& name : registry.names()) {
    const engine::TypeInfo& info = *registry.find(name);
    SCOPED_TRACE(name);
    // A type without a create function must not be offered as placeable, yet it still needs its
    // own definition. Counting, where a search would do for presence, also catches a name listed
    // twice.
    EXPECT_EQ(std::count(placeable.begin(), placeable.end(), name), info.create ? 1 : 0);
    ASSERT_TRUE(defs.contains(name));
    EXPECT_FALSE(defs[name]["additionalProperties"].get<bool>());
    for (const auto& f : info.fields) EXPECT_TRUE(defs[name]["properties"].contains(f.name)) << f.name;
  }
}

namespace {

struct Service : engine::Component {};
struct NeedsService : engine::Component {};

struct MissingServiceTest : ::testing::Test {
  engine::Engine eng;
  MissingServiceTest() {
    engine::ComponentRegistry::global().add<Service>("TestService");
    engine::ComponentRegistry::global().add<NeedsService>("TestNeedsService").needs<Service>();
    // Cleared last, so lines logged while the engine was built or the types were registered are
    // not counted by warnings().
    engine::Log::clear();
  }
  int warnings() const {
    int n = 0;
    // The text "TestNeedsService" does not contain "TestService", so a line matches only if it
    // names the service itself.
    for (const auto& l : engine::Log::lines())
      if (l.level == engine::LogLevel::Warning && l.text.find("TestService") != std::string::npos) ++n;
    return n;
  }
};

}  // namespace

TEST_F(MissingServiceTest, AMissingServiceIsWarnedOnceNamingObjectComponentAndType) {
  // Two needing components: one warning for the scene, naming the first.
  eng.scene().createObject("first").addComponent<NeedsService>();
  eng.scene().createObject("second").addComponent<NeedsService>();
  eng.frame();
  // The second frame shows that the warning is not repeated while the service stays absent.
  eng.frame();
  ASSERT_EQ(warnings(), 1);
  for (const auto& l : engine::Log::lines())
    if (l.text.find("TestService") != std::string::npos) {
      EXPECT_EQ(l.text, "TestNeedsService on 'first': scene 'Empty' has no TestService, which it needs");
    }
}

TEST_F(MissingServiceTest, APresentServiceIsNotWarned) {
  eng.scene().createObject("service").addComponent<Service>();
  eng.scene().createObject("user").addComponent<NeedsService>();
  eng.frame();
  EXPECT_EQ(warnings(), 0);
}
