#include "app/run.h"

#include <cstdio>
#include <filesystem>

#include "app/report.h"
#include "app/report_hooks.h"
#include "core/game_state_machine.h"
#include "core/register.h"
#include "gameplay/register.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "util/math_utils.h"

namespace cupful::app {

ReportHooks& reportHooks() {
  static ReportHooks hooks;
  return hooks;
}

void registerAllComponents() {
  engine::registerPlatformComponents();
  cupful::registerCoreComponents();
  cupful::registerGameplayComponents();
  reportHooks().state = [](engine::Engine& e) -> nlohmann::json {
    auto* machine = e.scene().find<cupful::GameStateMachine>();
    return machine ? nlohmann::json(cupful::gameStateName(machine->CurrentState())) : nlohmann::json(nullptr);
  };
}

namespace {

constexpr const char* kDefaultScene = "Demo";

int fail(const std::string& message) {
  std::fprintf(stderr, "cupful: %s\n", message.c_str());
  return 1;
}

}  // namespace

int run(const Options& o) {
  namespace fs = std::filesystem;
  registerAllComponents();

  engine::PlatformConfig config;
  config.headless = true;
  if (!o.headless)
    std::fprintf(stderr, "cupful: the window build is not in yet; running scene '%s' headless for %lld frames\n",
                 o.scene.empty() ? kDefaultScene : o.scene.c_str(), static_cast<long long>(o.frames.value_or(60)));
  if (!o.assetsDir.empty()) config.assetsDir = o.assetsDir;
  config.dataDir = o.dataDir.empty() ? engine::defaultDataDirectory() : fs::path(o.dataDir);
  config.scriptFile = o.script;
  std::error_code ec;
  if (!fs::is_directory(config.assetsDir / "scenes", ec))
    return fail("no scenes folder in the assets folder '" + config.assetsDir.string() + "'");
  engine::DataAssets::setDirectory(config.assetsDir / "data");

  const double dt = o.dt.value_or(1.0 / 60.0);
  engine::Engine eng(std::make_unique<engine::FixedClock>(dt));
  engine::Random::seed(o.seed.value_or(eng.tickMs()));
  if (!o.seed) cupful::initMathUtils();

  auto& prefs = eng.add(engine::PrefStore::open(config.dataDir / "prefs.sqlite"));
  eng.emplace<engine::SaveStore>(prefs);

  std::string error;
  if (!engine::installPlatform(eng, config, error)) return fail(error);

  const std::string first = o.scene.empty() ? kDefaultScene : o.scene;
  if (!eng.loadSceneNow(first, &error)) return fail(error);

  // Headless: run the requested frames (or game seconds) as fast as the simulation allows.
  const int64_t frames = o.frames.value_or(o.seconds ? INT64_MAX : 60);
  for (int64_t i = 0; i < frames && !eng.quitRequested(); ++i) {
    if (o.seconds && eng.time().time() + 1e-9 >= *o.seconds) break;
    eng.frame(false);
  }

  int status = 0;
  if (!o.report.empty() && !writeReport(eng, o.report, error)) status = fail(error);
  eng.shutdown();
  return status;
}

}  // namespace cupful::app
