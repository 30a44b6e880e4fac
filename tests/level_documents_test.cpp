// Level documents: the checked-in scenes and level data are exactly what the documents build,
// a bad document is refused with a message naming the piece and field, and the schema for
// editors lists what the builder reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/author.h"
#include "app/run.h"
#include "levels/level_builder.h"
#include "platform/data/data_assets.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "test_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Every path in these tests starts here: the data, scenes, templates and levels folders lie under
// it, and docs is reached as its neighbour through parent_path().
const fs::path kAssets = CUPFUL_ASSET_DIR;

// gtest constructs a new fixture for each test, so the components are registered and the data
// folder is set before any body runs. The folder is the shipped one even in the test that builds
// from a temporary assets folder.
struct LevelDocuments : ::testing::Test {
  LevelDocuments() {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(kAssets / "data");
  }
};

// A small level that builds: one cup, one spawner, the fill line.
Json smallLevel() {
  // Tests edit the pieces by index, so their order matters: 0 is the cup, 1 the spawner, 2 the
  // fill line. Error messages count from 1, so pieces[1] is "piece 2 (spawner)". Each call parses
  // a new document, so one test's edits can't reach another.
  return Json::parse(R"({"about": "a test level", "reward": 5, "pieces": [
    {"type": "cup", "id": "cup", "kind": "CupLarge", "x": 0, "share": 0.5},
    {"type": "spawner", "id": "spawner", "x": 0, "y": 2.5, "radius": 1.5},
    {"type": "fillLine"}]})");
}

// Returns a pointer into `scene`, good only while that scene lives unchanged, so don't pass a
// temporary. Objects without an id are passed over. Callers dereference the result at once: a name
// the builder no longer writes shows up as a null pointer, not as a failed expectation.
const Json* objectNamed(const Json& scene, const std::string& id) {
  for (const Json& o : scene["objects"])
    if (o.value("id", "") == id) return &o;
  return nullptr;
}

}  // namespace

// Checks both ways: each file the builder makes must equal the one on disk, and each level scene
// on disk must be among the files built.
TEST_F(LevelDocuments, CheckedInFilesAreWhatTheDocumentsBuild) {
  std::vector<cupful::app::GeneratedFile> files;
  std::string error;
  ASSERT_TRUE(cupful::app::BuildLevelFiles(kAssets, files, error)) << error;
  std::set<fs::path> built;
  for (const auto& f : files) {
    // Paths from the builder and from the directory listing are compared as set keys, so both are
    // normalised first; otherwise two spellings of the same file would count as different. This
    // works on the text of the path alone and resolves no symlinks.
    built.insert(f.path.lexically_normal());
    // The whole text is compared, so a change of formatting or key order fails as surely as a
    // changed value.
    EXPECT_EQ(testing_support::readTextFile(f.path), f.text)
        << f.path << " differs from what its level documents build: run 'cupful author levels'";
  }
  // A level scene with no document (say, a scene copied by hand) would never be rebuilt.
  for (const auto& e : fs::directory_iterator(kAssets / "scenes"))
    if (cupful::LevelNumberFromName(e.path().stem().string()) > 0)
      EXPECT_TRUE(built.count(e.path().lexically_normal())) << e.path() << " has no level document in assets/levels";
}

// A level's name is exactly "Level" and a number from 1 up without a leading zero. Anything else
// gives 0, meaning "not a level", which is what the scene check above tests for. Refusing Level07
// leaves each level one possible file name.
TEST_F(LevelDocuments, TheLevelNumberComesFromTheFileName) {
  const std::pair<const char*, int> names[] = {{"Level1", 1}, {"Level31", 31}, {"Level0", 0}, {"Level07", 0},
                                               {"Level", 0},  {"Levels3", 0}, {"level3", 0}, {"Level3x", 0}};
  for (const auto& [name, number] : names) EXPECT_EQ(cupful::LevelNumberFromName(name), number) << name;

  // A document copied from level 30 and saved as level 31 is level 31 (its wins and purchases
  // are saved as level 31's), and the shared parts it names stay the level's own.
  cupful::BuiltLevel built;
  std::string error;
  // The number is handed in beside the document, which has no field for it, so the same document
  // can be built as any level.
  ASSERT_TRUE(cupful::BuildLevel(smallLevel(), 31, built, error)) << error;
  EXPECT_EQ((*objectNamed(built.scene, "level"))["components"][0]["levelNumber"], 31);
  EXPECT_EQ(built.scene["comment"], "Level 31: a test level");
  EXPECT_EQ(built.reward, 5);
  EXPECT_EQ(built.par, 0);  // no par: no stars
  EXPECT_FALSE(built.guide);
  // The inside of a full-size CupLarge is 2.8 by 1.8, or 5.04; the cup's share of 0.5 makes 2.52
  // required.
  EXPECT_NEAR(built.required, 2.8 * 1.8 * 0.5, 1e-9);
  EXPECT_EQ((*objectNamed(built.scene, "pressFeedback"))["components"][0]["circles"], Json::array({"spawnerZone"}));
}

// The expected places follow from a cup line at -2.4. The half-size cup's inside is 0.9 high, so
// its centre lies 0.45 lower, at -2.85. The fill line object sits 0.25 above the bottom of its
// band: -2.4 + 1.2 + 0.25 = -0.95.
TEST_F(LevelDocuments, ComputedPlacesFollowTheCupsAndTheirScale) {
  Json doc = smallLevel();
  doc["pieces"][0]["scale"] = 0.5;
  doc["pieces"].push_back(Json::parse(R"({"type": "freezeZone", "kind": "CupLarge", "x": 0})"));
  cupful::BuiltLevel built;
  std::string error;
  ASSERT_TRUE(cupful::BuildLevel(doc, 1, built, error)) << error;
  const Json& cup = *objectNamed(built.scene, "cup");
  EXPECT_EQ(cup["position"], Json::parse("[0, -2.85]")) << "the top of a half-size large cup stays on the cup line";
  // Both sides are halved, so the area falls to a quarter: 1.4 * 0.9 = 1.26. It is compared
  // exactly, as the places are, so the builder must write this very number and not one with
  // rounding noise.
  EXPECT_EQ(cup["overrides"]["CupSquareCalculator"]["precalculatedCupSquare"], 1.26) << "the area of its inside at that scale";
  EXPECT_NEAR(built.required, 1.26 * 0.5, 1e-9);
  EXPECT_EQ((*objectNamed(built.scene, "freezeZone"))["position"], Json::parse("[0, -4.1]"));
  EXPECT_EQ((*objectNamed(built.scene, "fillLine"))["position"], Json::parse("[0, -0.95]")) << "the band 1.2 over the cup line";
  // A level's own room, and its own cup line: the band follows both.
  doc["cupTop"] = -2;
  // The cup line rises by 0.4 and the room shrinks by 0.4, so the fill line lands where it was: -2
  // + 0.8 + 0.25 = -0.95. Following just the cup line would give -0.55, and just the room -1.35.
  doc["pieces"][2]["room"] = 0.8;
  ASSERT_TRUE(cupful::BuildLevel(doc, 1, built, error)) << error;
  EXPECT_EQ((*objectNamed(built.scene, "fillLine"))["position"], Json::parse("[0, -0.95]"));
}

// Each case puts one fault into a good document, so the message can come from that fault alone. To
// add a case, give a label for failures, an edit and a piece of the message. A piece pushed at the
// end becomes piece 4, as the vase does.
TEST_F(LevelDocuments, ABadDocumentIsRefusedNamingThePieceAndField) {
  const struct {
    const char* what;
    std::function<void(Json&)> edit;
    const char* message;
  } cases[] = {
      {"unknown field", [](Json& d) { d["pieces"][1]["radious"] = 1; }, "piece 2 (spawner): unknown field 'radious'"},
      {"unknown piece", [](Json& d) { d["pieces"][1]["type"] = "cannon"; }, "unknown piece type 'cannon'"},
      {"missing field", [](Json& d) { d["pieces"][1].erase("radius"); }, "piece 2 (spawner): 'radius' is missing"},
      {"text for a number", [](Json& d) { d["pieces"][0]["x"] = "left"; }, "piece 1 (cup): 'x' must be a number"},
      {"unknown cup", [](Json& d) { d["pieces"][0]["kind"] = "CupHuge"; }, "'kind' is 'CupHuge'; it must be one of"},
      {"share over 1", [](Json& d) { d["pieces"][0]["share"] = 1.5; }, "'share' must be more than 0 and at most 1"},
      {"no fill line", [](Json& d) { d["pieces"].erase(2); }, "exactly one fillLine piece (this one has 0)"},
      {"a fill line placed twice over", [](Json& d) { d["pieces"][2]["y"] = 0; d["pieces"][2]["room"] = 1; }, "piece 3 (fillLine): give 'y' or 'room', not both"},
      {"no room", [](Json& d) { d["pieces"][2]["room"] = 0; }, "piece 3 (fillLine): 'room' must be more than 0"},
      {"a vase of no size",
       [](Json& d) { d["pieces"].push_back(Json::parse(R"({"type": "vase", "id": "vase", "x": 0, "y": -4.55, "size": 0})")); },
       "piece 4 (vase): 'size' must be more than 0"},
      {"an id that is a path", [](Json& d) { d["pieces"][1]["id"] = "ui/canvas"; }, "'id' is 'ui/canvas'; an id is letters"},
      {"two ids alike", [](Json& d) { d["pieces"][1]["id"] = "cup"; }, "two objects of the level are named 'cup'"},
      {"wandering cup with no way", [](Json& d) { d["pieces"][0]["kind"] = "CupLargeMoving"; }, "needs 'moveTo'"},
      {"a still cup told to move", [](Json& d) { d["pieces"][0]["moveTo"] = 1; }, "only a moving cup"},
      {"a ghost without a hint",
       [](Json& d) { d["pieces"].push_back(Json::parse(R"({"type": "help", "kind": "skip", "cost": 5, "title": "t", "body": "b", "ghost": {}})")); },
       "only a hint has a 'ghost'"},
      {"negative reward", [](Json& d) { d["reward"] = -5; }, "'reward' must be a whole number"},
      {"par not whole", [](Json& d) { d["par"] = 2.5; }, "'par' must be a whole number"},
      {"par too large", [](Json& d) { d["par"] = 5000; }, "'par' must be a whole number from 0 to 1000"},
      {"not an object", [](Json& d) { d = Json::array(); }, "a level document is a JSON object"},
  };
  for (const auto& c : cases) {
    Json doc = smallLevel();
    // The edit gets the document by reference and may replace it altogether, as the "not an
    // object" case does.
    c.edit(doc);
    cupful::BuiltLevel built;
    std::string error;
    EXPECT_FALSE(cupful::BuildLevel(doc, 1, built, error)) << c.what;
    // A fragment is enough, because some messages go on with text that may grow, such as the list
    // of cup kinds after "it must be one of".
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(LevelDocuments, LevelFilesAreNumberedWithoutAGapAndAreValidJson) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const fs::path root = fs::temp_directory_path() / ("cupful-level-docs-" + std::to_string(::getpid()));
  // A failed ASSERT returns before the clean-up at the end, so a folder from an earlier process
  // with the same id may still be here.
  fs::remove_all(root);
  const fs::path assets = root / "assets";
  fs::create_directories(assets / "levels");
  // Just the levels folder is the test's own; the others are links to the shipped folders, so
  // anything written through them would change the real assets. The final remove_all deletes the
  // links without following them.
  for (const char* folder : {"templates", "data", "scenes"}) fs::create_directory_symlink(kAssets / folder, assets / folder);
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the builder reads it. Writing a name again replaces the file, which is how Level2.json
  // goes from broken to good.
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(assets / "levels" / name) << text; };
  std::vector<cupful::app::GeneratedFile> files;
  std::string error;

  write("Level1.json", smallLevel().dump());
  write("Level3.json", smallLevel().dump());
  EXPECT_FALSE(cupful::app::BuildLevelFiles(assets, files, error));
  EXPECT_NE(error.find("there is no Level2.json"), std::string::npos) << error;

  // This fills the gap in the numbers with text that breaks off, so the refusal now comes from
  // parsing and not from the numbering.
  write("Level2.json", "{\"about\": ");
  EXPECT_FALSE(cupful::app::BuildLevelFiles(assets, files, error));
  EXPECT_NE(error.find("Level2.json: malformed JSON"), std::string::npos) << error;

  write("Level2.json", smallLevel().dump());
  ASSERT_TRUE(cupful::app::BuildLevelFiles(assets, files, error)) << error;
  // The same vector went through both refused builds, so a count of 6 also shows that nothing of
  // them is left in it. The order is part of the check: the level data is at index 3 and the menu
  // at index 5.
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[3].path.filename(), "LevelsData.json");
  EXPECT_NE(files[3].text.find("\"levelsNumber\": 3"), std::string::npos) << files[3].text;
  EXPECT_EQ(files[5].path.filename(), "MainMenu.json") << "the menu's grid is told of the third level";
  EXPECT_NE(files[5].text.find("\"levelButtonNumber\": 3"), std::string::npos);

  // Levels 1 to 3 are complete and this text is valid, so the name alone gets the folder refused.
  write("Extra.json", smallLevel().dump());
  EXPECT_FALSE(cupful::app::BuildLevelFiles(assets, files, error));
  EXPECT_NE(error.find("a level document is named LevelN.json"), std::string::npos) << error;
  fs::remove_all(root);
}

// The schema and the builder's own field lists are compared as sets, so a field added to or
// dropped from one side alone fails here, as does one that is required on one side and optional on
// the other.
TEST_F(LevelDocuments, TheSchemaListsTheFieldsTheBuilderReads) {
  std::ifstream in(kAssets.parent_path() / "docs" / "level.schema.json");
  // With exceptions off, a missing or malformed file gives a discarded value, which the is_object
  // check then reports.
  const nlohmann::json schema = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(schema.is_object()) << "docs/level.schema.json is not JSON";
  const auto& defs = schema["$defs"];
  std::set<std::string> described;
  for (const auto& [name, def] : defs.items()) {
    // Definitions without a "type" property are not pieces, so they are left out of the count at
    // the end.
    if (!def.contains("properties") || !def["properties"].contains("type")) continue;
    described.insert(def["properties"]["type"]["const"].get<std::string>());
  }
  for (const cupful::PieceFields& piece : cupful::LevelPieceFields()) {
    SCOPED_TRACE(piece.type);
    EXPECT_TRUE(described.count(piece.type));
    // The definition is found by its key in $defs, while `described` holds the "type" constants,
    // so a piece's key and its constant must be the same word.
    const nlohmann::json& def = defs[piece.type];
    std::set<std::string> fields{"type"}, listed;
    for (const auto& f : piece.required) fields.insert(f);
    for (const auto& f : piece.optional) fields.insert(f);
    for (const auto& [key, value] : def["properties"].items()) listed.insert(key);
    EXPECT_EQ(listed, fields);
    std::set<std::string> required(def["required"].begin(), def["required"].end());
    std::set<std::string> expected{"type"};
    for (const auto& f : piece.required) expected.insert(f);
    EXPECT_EQ(required, expected);
  }
  // Each of the builder's types was looked for in the schema above, so equal counts leave no room
  // for a schema piece the builder doesn't know.
  EXPECT_EQ(described.size(), cupful::LevelPieceFields().size());
}

// The example level of docs/levels.md is shown there word for word, builds, and its scene loads
// against the shipped templates without a message.
TEST_F(LevelDocuments, TheGuidesExampleLevelIsShownAsItIsAndLoads) {
  const fs::path docs = kAssets.parent_path() / "docs";
  const std::string text = testing_support::readTextFile(docs / "examples" / "levels" / "Level31.json");
  // The closing fence follows the text directly, so the example file must end with a newline for
  // the guide to show it properly.
  EXPECT_NE(testing_support::readTextFile(docs / "levels.md").find("```json\n" + text + "```"), std::string::npos)
      << "docs/levels.md no longer shows docs/examples/levels/Level31.json as it is";
  cupful::BuiltLevel built;
  std::string error;
  ASSERT_TRUE(cupful::BuildLevel(Json::parse(text), 31, built, error)) << error;
  engine::SceneFileSource source(kAssets);
  // The log is shared, so it is emptied after the build: the lines checked below come from loading
  // the scene alone.
  engine::Log::clear();
  engine::StagedObjects staged;
  // The scene goes through the same text form as a scene file but is read from memory, so no scene
  // file has to be written for the example.
  EXPECT_TRUE(source.buildFromText(cupful::app::formatSceneDocument(built.scene), "Level31", staged, error)) << error;
  for (const auto& l : engine::Log::lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
}
