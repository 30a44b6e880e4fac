// Every shipped scene and template loads with no error and no warning: a new scene file, or a
// component that starts needing a service the scenes lack, fails here first.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/run.h"
#include "levels/game_data.h"
#include "platform/data/data_assets.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"

namespace fs = std::filesystem;

namespace {

struct AssetsLoadTest : ::testing::Test {
  engine::Engine eng;
  AssetsLoadTest() {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    auto& prefs = eng.add(engine::PrefStore::openInMemory());
    eng.emplace<engine::SaveStore>(prefs);
    engine::PlatformConfig config;
    config.headless = true;
    std::string error;
    EXPECT_TRUE(engine::installPlatform(eng, config, error)) << error;
    engine::Log::clear();
  }

  static std::vector<std::string> names(const char* folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(CUPFUL_ASSET_DIR) / folder))
      if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every warning and error logged since the last call, one per line.
  static std::string problems() {
    std::string out;
    for (const auto& l : engine::Log::lines())
      if (l.level != engine::LogLevel::Info) out += std::string(engine::Log::levelName(l.level)) + ": " + l.text + "\n";
    engine::Log::clear();
    return out;
  }
};

}  // namespace

TEST_F(AssetsLoadTest, EverySceneLoadsAndRunsItsFirstFramesQuietly) {
  const auto scenes = names("scenes");
  ASSERT_FALSE(scenes.empty());
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(name, &error)) << error;
    // The first frames run every awake() and start(), where missing services are reported.
    for (int i = 0; i < 3; ++i) eng.frame();
    EXPECT_EQ(problems(), "");
  }
}

TEST_F(AssetsLoadTest, EveryTemplateBuildsQuietly) {
  const auto templates = names("templates");
  ASSERT_FALSE(templates.empty());
  engine::SceneFileSource source{fs::path(CUPFUL_ASSET_DIR)};
  for (const std::string& name : templates) {
    SCOPED_TRACE(name);
    // A template alone lacks the scene it is made for, so its objects are built (file, fields,
    // references, nested templates) but not woken; the scenes above run them in place.
    engine::StagedObjects staged;
    std::string error;
    EXPECT_TRUE(source.buildTemplate(name, staged, error)) << error;
    EXPECT_FALSE(staged.objects.empty());
    EXPECT_EQ(problems(), "");
  }
}
