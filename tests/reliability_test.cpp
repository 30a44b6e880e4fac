// Bad input through the real program and its tools: files that are not files, settings and
// stored values out of range, output paths that lead nowhere or elsewhere.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "endless/infinity_mode.h"
#include "platform/data/data_assets.h"
#include "platform/data/scene_files.h"
#include "platform/physics/physics2d.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// Runs the program; a read that hangs fails the case (after a minute) instead of the suite.
testing_support::ProgramResult runCupful(Args args) {
  // The limit in seconds comes first, then the program and its own arguments. timeout passes the
  // program's exit status through, but ends with 124 when the limit is hit, which matches none of
  // the statuses expected here. It is named by its full path because posix_spawn does not search
  // PATH.
  args.insert(args.begin(), {"60", CUPFUL_BINARY});
  return testing_support::runProgram("/usr/bin/timeout", args);
}
// The left side is taken by value, so a shared prefix such as `solve` can be extended again and
// again without changing.
Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// For failure messages only: nothing is quoted, so an empty argument shows up merely as an extra
// space.
std::string joined(const Args& args) {
  std::string out;
  for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

const fs::path kRealAssets = fs::path(CUPFUL_TEST_DIR).parent_path() / "assets";

// A scratch assets folder: every scene and data file is a link to the real one until a case
// writes its own, so one file can be changed without touching the others.
struct ReliabilityRun : ::testing::Test {
  // Declared before `assets` and `data`, which are built from it: members are initialised in the
  // order of their declaration.
  fs::path dir = fs::temp_directory_path() / ("cupful-reliability-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path assets = dir / "assets";
  fs::path data = dir / "data";

  ReliabilityRun() {
    fs::remove_all(dir);
    // These two are real folders with one link per file. If the folder itself were a link, a file
    // written by a case would land in the real assets.
    for (const char* sub : {"scenes", "data"}) {
      fs::create_directories(assets / sub);
      for (const auto& e : fs::directory_iterator(kRealAssets / sub)) fs::create_symlink(e.path(), assets / sub / e.path().filename());
    }
    // Everything else is linked whole. The folders made above already exist under their names and
    // are skipped.
    for (const auto& e : fs::directory_iterator(kRealAssets))
      if (!fs::exists(assets / e.path().filename())) fs::create_directory_symlink(e.path(), assets / e.path().filename());
  }
  // remove_all deletes the links themselves and does not follow them, so the real assets stay.
  ~ReliabilityRun() override { fs::remove_all(dir); }

  // The old entry is removed first because it may be a link: opening that for writing would empty
  // the real asset behind it.
  void write(const fs::path& file, const std::string& text) {
    fs::remove(file);
    std::ofstream(file) << text;
  }
  // Level1 with a screenshot maker that captures at 0.5 s into `folder`.
  void levelWithScreenshots(const std::string& folder) {
    // The last two arguments make a syntax error throw and let the file contain comments.
    nlohmann::json j = nlohmann::json::parse(std::ifstream(kRealAssets / "scenes" / "Level1.json"), nullptr, true, true);
    j["objects"].push_back({{"id", "shooter"},
                            {"components", {{{"type", "ScreenshotMaker"}, {"minDelay", 0.5}, {"maxDelay", 0.5},
                                             {"folderName", folder}}}}});
    write(assets / "scenes" / "Level1.json", j.dump());
  }
  // The default of 0.2 s is enough for cases that only look at loading. Cases may append further
  // flags, so a flag can occur twice, as --report does in one of them.
  Args game(const std::string& scene, double seconds = 0.2) const {
    return {"--headless", "--seconds", std::to_string(seconds), "--scene", scene, "--assets", assets.string(),
            "--data-dir", data.string(), "--report", (dir / "r.json").string()};
  }
  // A missing or malformed report gives a discarded value here instead of an exception.
  nlohmann::json report() const { return nlohmann::json::parse(std::ifstream(dir / "r.json"), nullptr, false); }
  // Matches any part of an entry. The report must have a "log" array whose entries each hold a
  // "text" string.
  static bool logged(const nlohmann::json& report, const std::string& text) {
    for (const auto& l : report["log"])
      if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
  }
  // Call this before the run that should see the values. The store is local to the call, so the
  // test does not keep it open while the program uses the same database. Repeated calls work on
  // the same file, each setting its values over those of the case before.
  void presetPrefs(const std::function<void(engine::PrefStore&)>& fill) {
    fs::create_directories(data);
    auto prefs = engine::PrefStore::open(data / "prefs.sqlite");
    fill(*prefs);
  }
};

TEST_F(ReliabilityRun, ToolsReadOnlyRegularFilesOfBoundedSize) {
  // Opening a fifo for reading waits until someone writes to it, and nobody does here. A tool that
  // opened it before checking its kind would hang until the timeout.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir / "authored" / "levels");
  ASSERT_EQ(::mkfifo((dir / "authored" / "levels" / "Level1.json").c_str(), 0600), 0);
  // Ends with --plan, so that each case only has to add the path as its value.
  const Args solve = {"solve", "--scene", "Level1", "--assets", assets.string(), "--difficulty", "1", "--plan"};
  struct Case {
    Args args;
    const char* message;
  };
  // The first four name the bad plan on the command line; in the last one the tool comes upon the
  // fifo inside the authored levels folder.
  const Case cases[] = {
      {solve + Args{"/dev/zero"}, "the plan '/dev/zero' is not a regular file"},
      {solve + Args{(dir / "fifo").string()}, "is not a regular file"},
      {solve + Args{dir.string()}, "is a folder, not a file"},
      {solve + Args{(dir / "absent").string()}, "does not exist"},
      {{"author", "levels", "--check", "--assets", (dir / "authored").string()}, "Level1.json: is not a regular file"},
  };
  for (const Case& c : cases) {
    auto r = runCupful(c.args);
    EXPECT_EQ(r.status, 1) << joined(c.args) << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << joined(c.args) << "\n" << r.output;
  }
  // Plans with fields of the wrong kind are refused, never thrown on.
  for (const char* event : {R"({"t": 0.5, "pointer": 5})", R"({"t": 0.5, "pointer": "down", "x": "left"})",
                            R"({"t": 0.5, "click": [1]})"}) {
    // Wraps the single event in a plan, so the message has to name it by index 0.
    write(dir / "odd.json", std::string(R"({"events": [)") + event + "]}");
    auto r = runCupful(solve + Args{(dir / "odd.json").string()});
    EXPECT_EQ(r.status, 1) << event << "\n" << r.output;
    EXPECT_NE(r.output.find("event 0: "), std::string::npos) << event << "\n" << r.output;
  }
  // A plan over the size limit is refused without reading it.
  std::ofstream(dir / "huge").close();
  // 5 << 20 is 5242880 bytes, above the limit of 4194304. Resizing sets the length without writing
  // any content.
  fs::resize_file(dir / "huge", 5u << 20);
  auto r = runCupful(solve + Args{(dir / "huge").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("more than the 4194304 accepted"), std::string::npos) << r.output;
}

TEST_F(ReliabilityRun, ToolsRefuseEmptyValuesAsTheGameDoes) {
  for (const Args& args : {Args{"solve", "--scene", "Level1", "--out", ""}, Args{"solve", "--scene", "", "--budget", "1"},
                           Args{"author", "levels", "--assets", ""}}) {
    auto r = runCupful(args);
    // Status 2, as for the game's own command line mistakes, and not the 1 given for files that
    // cannot be used.
    EXPECT_EQ(r.status, 2) << joined(args) << "\n" << r.output;
    EXPECT_NE(r.output.find("needs a value, not an empty text"), std::string::npos) << joined(args) << "\n" << r.output;
  }
}

TEST_F(ReliabilityRun, SettingsOutOfRangeAreRefusedNamingFileAndField) {
  struct Case {
    const char* asset;
    const char* text;
    const char* field;
    const char* rule;
  };
  // 2147483648 is one more than a 32-bit int holds and 1e300 is far beyond any integer type, so
  // the range has to be checked before a conversion.
  const Case cases[] = {
      {"AdvertisingSettings", R"({"rewardedSeconds": 2147483648})", "\"rewardedSeconds\"", "from 0 to 3600"},
      {"AdvertisingSettings", R"({"interstitialSeconds": 1e300})", "\"interstitialSeconds\"", "from 0 to 3600"},
      {"AdvertisingSettings", R"({"skipAfterSeconds": -0.5})", "\"skipAfterSeconds\"", "from 0 to 3600"},
      {"GameData", R"({"fixedDeltaTime": -1})", "\"fixedDeltaTime\"", "above 0 and at most 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = assets / "data" / (std::string(c.asset) + ".json");
    write(file, c.text);
    auto r = runCupful(game("Level1"));
    // A bad setting does not end the run: it is logged and the level still plays, hence status 0.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(logged(report(), file.string() + ": " + c.field + " must be")) << r.output;
    EXPECT_TRUE(logged(report(), c.rule)) << r.output;
    // Puts the link back, so the next case has one bad file only. Otherwise the broken
    // AdvertisingSettings would still be there when GameData is tried.
    fs::remove(file);
    fs::create_symlink(kRealAssets / "data" / file.filename(), file);
  }
}

TEST_F(ReliabilityRun, StoredValuesOutOfRangeAreUsedAsTheGameUsesThem) {
  struct Case {
    std::int64_t stored;
    int reported;
  };
  // Values are clamped, not cut to 32 bits: cutting INT64_MAX would give -1 instead of INT_MAX.
  // INT64_MIN would give 0 either way, so -1 is the case that shows negatives becoming 0. 25
  // passes through unchanged.
  for (const Case c : {Case{-1, 0}, Case{INT64_MIN, 0}, Case{INT64_MAX, INT_MAX}, Case{25, 25}}) {
    presetPrefs([&](engine::PrefStore& p) { p.setInt("Money", c.stored); });
    auto r = runCupful(game("MainMenu"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(report()["money"], c.reported) << c.stored;
  }
}

TEST_F(ReliabilityRun, AnEndlessRunStoredAtTheLimitStartsOverInsteadOfOverflowing) {
  // INT_MAX is where adding one more stage would overflow a 32-bit int; kMaxStages + 1 is the
  // smallest count that must be refused.
  for (std::int64_t completed : {std::int64_t{INT_MAX}, std::int64_t{cupful::InfinityModeData::kMaxStages} + 1}) {
    presetPrefs([&](engine::PrefStore& p) {
      engine::SaveStore(p).save(cupful::InfinityModeData::Key,
                                {{"score", 5}, {"completedLevels", completed}, {"maxScore", 9}, {"maxCompletedLevels", 3}});
    });
    auto r = runCupful(game("InfinityModeActual"));
    // The unusable save is reported in the log and the scene still runs.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(logged(report(), "\"completedLevels\" is not a whole number from 0 to 1000000")) << r.output;
  }
  // At the limit the record is taken and the count stops there.
  cupful::InfinityModeModel model(nullptr);
  model.Data.completedLevels = cupful::InfinityModeData::kMaxStages;
  model.IncreaseLevel();
  EXPECT_EQ(model.Data.completedLevels, cupful::InfinityModeData::kMaxStages);
}

TEST_F(ReliabilityRun, AScreenshotNumberAtTheLimitStartsAgainWithoutOverwriting) {
  levelWithScreenshots("shots");
  fs::create_directories(data / "screenshots" / "shots");
  // Four bytes that are no PNG: if the file still has size 4 after the run, it was not
  // overwritten.
  std::ofstream(data / "screenshots" / "shots" / "Screenshot_1.png") << "keep";
  presetPrefs([](engine::PrefStore& p) { p.setInt("ScreenshotNumber", INT64_MAX); });
  // Long enough to pass the capture due at 0.5 s.
  auto r = runCupful(game("Level1", 0.7));
  ASSERT_EQ(r.status, 0) << r.output;
  // After INT64_MAX the numbering starts again at 1. That name is taken by the file above, so the
  // capture becomes number 2, and 2 is what gets stored.
  EXPECT_EQ(report()["prefs"]["ScreenshotNumber"], 2);
  EXPECT_TRUE(fs::exists(data / "screenshots" / "shots" / "Screenshot_2.png"));
  EXPECT_EQ(fs::file_size(data / "screenshots" / "shots" / "Screenshot_1.png"), 4u);
}

TEST_F(ReliabilityRun, ScreenshotsNeverFollowALinkOutOfTheDataFolder) {
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  struct Case {
    const char* link;    // made in the data folder, pointing elsewhere
    const char* folder;  // the maker's folder name
  };
  // The link stands first for the screenshots folder itself, then for a folder inside it, so a
  // check of the last path component alone would miss the first case.
  for (const Case c : {Case{"screenshots", "shots"}, Case{"screenshots/shots", "shots"}}) {
    SCOPED_TRACE(c.link);
    // Drops the link of the case before; its target is left alone.
    fs::remove_all(data);
    fs::create_directories(data / "screenshots");
    // In the first case this removes the empty folder just made, to free its name for the link. In
    // the second there is nothing to remove, which is no error.
    fs::remove(data / c.link);
    fs::create_directory_symlink(elsewhere, data / c.link);
    levelWithScreenshots(c.folder);
    auto r = runCupful(game("Level1", 0.7));
    // A refused capture is only logged; the level plays on to its end.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(logged(report(), "outside '" + data.string() + "'")) << r.output;
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(ReliabilityRun, OutputFilesNeedAnExistingFolderBeforeTheRunStarts) {
  for (const char* flag : {"--screenshot", "--report"}) {
    SCOPED_TRACE(flag);
    const fs::path out = dir / "missing" / "out";
    // For --report this is the second one on the line, after the one from game(), and the message
    // must be about this later path.
    auto r = runCupful(game("Level1") + Args{flag, out.string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no folder '" + (dir / "missing").string() + "' to write"), std::string::npos) << r.output;
    // The folder must not be created as a side effect of the refused run.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(r.output.find("Start level"), std::string::npos) << "refused before the level starts:\n" << r.output;
  }
}

TEST_F(ReliabilityRun, ASceneOfTwentyThousandWallsIsRefusedWithAMessage) {
  nlohmann::json objects = nlohmann::json::array();
  // Five times the budget of 4000 colliders named in the message below.
  for (int i = 0; i < 20000; ++i)
    objects.push_back({{"id", "wall" + std::to_string(i)}, {"components", {{{"type", "BoxCollider2D"}, {"size", {4, 0.2}}}}}});
  write(assets / "scenes" / "Walls.json", nlohmann::json{{"objects", objects}}.dump());
  auto r = runCupful(game("Walls"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("scene 'Walls' has 20000 colliders; the collider budget is 4000"), std::string::npos) << r.output;
}

// The shipped scenes and the endless stages, as they load and after their first frames, hold
// a small share of the collider budget.
TEST(ColliderBudget, ShippedScenesAndEndlessStagesStayWellInside) {
  // Components are registered and the data folder is set before any scene is built from them. The
  // preferences are added first because the save store works on them; kept in memory, they leave
  // no file behind.
  engine::Engine eng;
  cupful::app::registerAllComponents();
  engine::DataAssets::setDirectory(kRealAssets / "data");
  auto& prefs = eng.add(engine::PrefStore::openInMemory());
  auto& saves = eng.emplace<engine::SaveStore>(prefs);
  engine::PlatformConfig config;
  config.headless = true;
  std::string error;
  ASSERT_TRUE(engine::installPlatform(eng, config, error)) << error;
  engine::SceneFileSource source{kRealAssets};
  auto* physics = eng.get<engine::Physics2D>();
  // Measures a scene twice: as built from its file, without running it, and live after three
  // frames, when objects made at run time count too. A failed ASSERT leaves only this lambda, so
  // the remaining scenes are still checked.
  const auto check = [&](const std::string& scene) {
    SCOPED_TRACE(scene);
    engine::StagedObjects staged;
    ASSERT_TRUE(source.buildScene(scene, staged, error)) << error;
    const engine::Physics2D::ColliderLoad authored = engine::Physics2D::measure(staged);
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
    for (int i = 0; i < 3; ++i) eng.frame();
    const engine::Physics2D::ColliderLoad running = physics->load();
    // The larger of the two measurements has to stay within a tenth of the budget: with 4000
    // colliders allowed, that is 400. Pairs have a budget of their own, held to the same share.
    EXPECT_LE(std::max(authored.colliders, running.colliders), engine::Physics2D::kColliderBudget / 10);
    EXPECT_LE(std::max(authored.pairs, running.pairs), engine::Physics2D::kPairBudget / 10);
  };
  // The file name without its extension is the scene's name: Level1.json is loaded as Level1.
  for (const auto& e : fs::directory_iterator(kRealAssets / "scenes")) check(e.path().stem().string());
  for (int completed : {0, 5, 15, 40, 1000}) {
    // Saved before the scene is loaded, so that the endless mode finds this count of completed
    // levels when it starts.
    saves.save(cupful::InfinityModeData::Key,
               {{"score", 0}, {"completedLevels", completed}, {"maxScore", 0}, {"maxCompletedLevels", completed}});
    check("InfinityModeActual");
  }
}

}  // namespace
