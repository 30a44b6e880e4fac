#include "app/run.h"

#include <cstdio>
#include <filesystem>

#include "app/demo_components.h"
#include "app/editor_services.h"
#include "app/game_components.h"
#include "app/level_code_command.h"
#include "app/level_prove.h"
#include "app/report.h"
#include "platform/data/data_assets.h"
#include "platform/data/scene_files.h"
#include "platform/data/safe_io.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/component_docs.h"
#include "platform/scene/engine.h"
#include "platform/scene/registration.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "util/math_utils.h"

namespace cupful::app {

void registerAllComponents() {
  engine::registerPlatformComponents();
  cupful::registerGameComponents();
  registerDemoComponents();
}

std::string componentDocument(const std::string& format) {
  registerAllComponents();
  const auto& registry = engine::ComponentRegistry::global();
  if (format == "markdown") return engine::componentsMarkdown(registry);
  if (format == "schema") return engine::sceneFileSchema(registry).dump(2) + "\n";
  if (format == "json") return engine::describeComponents(registry).dump(2) + "\n";
  return engine::componentsText(registry);
}

namespace {

// Frame time of a headless run without --dt, and its length without --frames or --seconds (a
// window that could not open falls back to such a run).
constexpr double kDefaultDt = 1.0 / 60.0;
constexpr int64_t kDefaultFrames = 180;

int fail(const std::string& message) {
  std::fprintf(stderr, "cupful: %s\n", message.c_str());
  return 1;
}

// The main menu when the game has one, otherwise the engine demo.
std::string defaultScene(const std::filesystem::path& assets) {
  std::error_code ec;
  return std::filesystem::is_regular_file(assets / "scenes" / "MainMenu.json", ec) ? "MainMenu" : "Demo";
}

// Runs frames headless until the frame count or game time is reached (or the game quits).
// The last frame is drawn and captured when a screenshot is asked for.
bool runHeadless(engine::Engine& eng, const Options& o, const std::string& screenshot, std::string& error) {
  const int64_t frames = o.frames.value_or(o.seconds ? INT64_MAX : kDefaultFrames);
  engine::Renderer* renderer = eng.get<engine::Renderer>();
  bool captured = screenshot.empty();
  std::string shotError;
  for (int64_t i = 0; i < frames && !eng.quitRequested(); ++i) {
    if (o.seconds && eng.time().time() + 1e-9 >= *o.seconds) break;
    const bool last = (i + 1 == frames) || (o.seconds && eng.time().time() + o.dt.value_or(kDefaultDt) + 1e-9 >= *o.seconds);
    if (last && !screenshot.empty() && renderer)
      renderer->requestScreenshot(screenshot, [&](bool ok, const std::string& e) {
        captured = ok;
        shotError = e;
      });
    eng.frame(renderer && renderer->needsDraw());
  }
  if (!captured) {
    error = "the screenshot '" + screenshot + "' was not written" + (shotError.empty() ? "" : ": " + shotError);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<engine::Engine> makeEngine(const Options& o, const engine::PlatformConfig& config, std::string& error) {
  std::unique_ptr<engine::FrameClock> clock;
  if (config.headless || o.dt) clock = std::make_unique<engine::FixedClock>(o.dt.value_or(kDefaultDt));
  else clock = std::make_unique<engine::RealClock>();
  auto eng = std::make_unique<engine::Engine>(std::move(clock));
  engine::Random::seed(o.seed.value_or(eng->tickMs()));
  if (!o.seed) cupful::initMathUtils();
  auto& prefs = eng->add(config.dataDir.empty() ? engine::PrefStore::openInMemory()
                                                : engine::PrefStore::open(config.dataDir / "prefs.sqlite"));
  eng->emplace<engine::SaveStore>(prefs);
  installEditorServices(*eng, config.assetsDir);
  if (!engine::installPlatform(*eng, config, error)) return nullptr;
  return eng;
}

int run(const Options& o) {
  namespace fs = std::filesystem;
  registerAllComponents();

  engine::PlatformConfig config;
  config.headless = o.headless;
  if (!o.assetsDir.empty()) config.assetsDir = o.assetsDir;
  config.dataDir = o.dataDir.empty() ? engine::defaultDataDirectory() : fs::path(o.dataDir);
  config.scriptFile = o.script;
  std::error_code ec;
  if (!fs::is_directory(config.assetsDir / "scenes", ec))
    return fail("no scenes folder in the assets folder '" + config.assetsDir.string() + "'");
  engine::DataAssets::setDirectory(config.assetsDir / "data");
  // The scene files' parsed documents and prototypes only hold memory, and the process ends
  // after the run: they stay until it does rather than being freed piece by piece after the
  // last frame (held from a static, so a leak checker still sees them reachable).
  static auto* const scenes = new std::shared_ptr<engine::SceneSource>();
  auto files = std::make_shared<engine::SceneFileSource>(config.assetsDir);
  *scenes = files;
  config.scenes = *scenes;
  std::string first = o.scene.empty() ? defaultScene(config.assetsDir) : o.scene;

  std::string error;
  // A shared level: read, checked and built before anything starts (a bad code stops here), and
  // played as the first scene once its proof has been played (below).
  nlohmann::ordered_json shared;
  if (!o.level.empty()) {
    nlohmann::json scene;
    if (!readSharedLevel(o.level, shared, error) || !BuildPlayerLevel(shared, scene, error)) return fail(error);
    files->putScene(kPlayerLevelScene, std::move(scene));
    first = kPlayerLevelScene;
  }
  std::string screenshot = o.screenshot;
  auto eng = makeEngine(o, config, error);
  if (!eng && !config.headless && (o.script.empty() || error.find(o.script) == std::string::npos)) {
    // No display (or no usable video driver): play headless instead, and say where to look.
    const std::string why = error;
    config.headless = true;
    if (screenshot.empty()) {
      // A place of the program's own choosing, in the data folder: its folder is made here.
      screenshot = (config.dataDir / "screenshots" / (first + ".png")).string();
      fs::create_directories(config.dataDir / "screenshots", ec);
    }
    char length[64];
    if (o.seconds) std::snprintf(length, sizeof length, "%g seconds", *o.seconds);
    else std::snprintf(length, sizeof length, "%lld frames", static_cast<long long>(o.frames.value_or(kDefaultFrames)));
    std::fprintf(stderr,
                 "cupful: no window could be opened (%s); running '%s' headless for %s instead and writing a "
                 "screenshot to %s\n",
                 why.c_str(), first.c_str(), length, screenshot.c_str());
    error.clear();
    eng = makeEngine(o, config, error);
  }
  if (!eng) return fail(error);
  if (!o.level.empty()) {
    // After the game's engine and window are up: the proof's play runs in an engine of its own,
    // set apart from the game's (its random stream and current engine), as a proof in the
    // editor does.
    std::string why;
    if (ProofWins(shared, why, config.assetsDir))
      engine::Log::info("Shared level: proven: its proof's script wins it on seed " +
                        std::to_string(shared["proof"].value("seed", 0LL)));
    else
      engine::Log::warning("Shared level: not proven: " + why);
  }
  // Output files go into folders that exist, checked before any frame is played (and after the
  // data folder is made, since a report often goes beside it).
  for (const std::string& out : {o.screenshot, o.report})
    if (!out.empty() && !engine::outputFolderExists(out, error)) return fail(error);
  if (!eng->loadSceneNow(first, &error)) return fail(error);

  int status = 0;
  if (config.headless) {
    if (!runHeadless(*eng, o, screenshot, error)) status = fail(error);
  } else {
#ifdef __EMSCRIPTEN__
    // The browser runs the frames from now on; the engine lives as long as the page.
    engine::runBrowserLoop(std::move(eng));
    return 0;
#endif
    engine::runWindowLoop(*eng);
    if (!screenshot.empty()) {
      if (auto* r = eng->get<engine::Renderer>(); r && !r->captureTo(screenshot, error)) status = fail(error);
    }
  }
  // The report is taken after the quit handling, so it shows what quitting writes.
  eng->notifyApplicationQuit();
  if (!o.report.empty() && !writeReport(*eng, o.report, error)) status = fail(error);
  eng->shutdown();
  return status;
}

}  // namespace cupful::app
