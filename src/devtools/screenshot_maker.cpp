#include "devtools/screenshot_maker.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "levels/level.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/pref_store.h"
#include "util/math_utils.h"

namespace cupful {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSkippedNumbers = 10000;
// Highest stored screenshot number taken as it is; anything else starts again from 0 (taken
// numbers are skipped, never overwritten).
constexpr long long kMaxScreenshotNumber = 1000000000;

std::string fileName(long long n) { return "Screenshot_" + std::to_string(n) + ".png"; }

// An empty name passes and means the base directory itself. Two dots are refused anywhere, so
// "a..b" fails as well. The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as
// negative and being refused as control characters.
bool plainFolderName(const std::string& name) {
  if (name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Gives the capture `tmp` the name `target` unless a file has it: a hard link never replaces an
// existing file; where the file system has no hard links (the web build's node file system) the
// capture is renamed if the name is free.
bool placeAt(const fs::path& tmp, const fs::path& target, std::error_code& ec) {
  fs::create_hard_link(tmp, target, ec);
  if (ec != std::errc::too_many_links && ec != std::errc::operation_not_supported && ec != std::errc::operation_not_permitted)
    return !ec;
  if (fs::exists(target, ec) || ec) {
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  fs::rename(tmp, target, ec);
  return !ec;
}

// Moves the written capture `tmp` to the first free "Screenshot_<n>.png" from n = stored + 1 on,
// then stores n. A file that can't be placed leaves the stored number as it was.
void placeCapture(engine::Engine& engine, const fs::path& folder, const fs::path& tmp) {
  engine::PrefStore* prefs = engine.get<engine::PrefStore>();
  long long n = prefs ? prefs->getIntInRange(ScreenshotMaker::ScreenshotNumberKey, 0, 0, kMaxScreenshotNumber) : 0;
  std::error_code ec;
  for (int tries = 0; tries < kMaxSkippedNumbers; ++tries) {
    ++n;
    const fs::path target = folder / fileName(n);
    if (placeAt(tmp, target, ec)) {
      fs::remove(tmp, ec);
      if (prefs) prefs->setInt(ScreenshotMaker::ScreenshotNumberKey, n);
      engine::Log::info("ScreenshotMaker: wrote " + target.string());
      return;
    }
    if (ec != std::errc::file_exists) break;
  }
  engine::Log::error("ScreenshotMaker: could not place the capture in '" + folder.string() +
                     "': " + (ec ? ec.message() : "no free number"));
  fs::remove(tmp, ec);
}

}  // namespace

std::optional<fs::path> ScreenshotMaker::TargetFolder(engine::Engine& engine, const std::string& folderName,
                                                      std::string& error) {
  if (!plainFolderName(folderName)) {
    error = "the folder name '" + folderName + "' is not a plain name (no path separator, no \"..\")";
    return std::nullopt;
  }
  fs::path base;
  if (const nlohmann::json* settings = engine::DataAssets::load(SettingsAsset)) {
    auto it = settings->find("baseDirectory");
    if (it != settings->end()) {
      if (!it->is_string()) {
        error = engine::DataAssets::fileOf(SettingsAsset).string() + ": \"baseDirectory\" is not a text";
        return std::nullopt;
      }
      base = it->get<std::string>();
      if (!base.empty() && !base.is_absolute()) {
        error = engine::DataAssets::fileOf(SettingsAsset).string() + ": \"baseDirectory\" '" + base.string() + "' is not an absolute folder";
        return std::nullopt;
      }
    }
  }
  fs::path root = base;  // the folder nothing may lead out of
  if (base.empty()) {
    const engine::DataFolder* data = engine.get<engine::DataFolder>();
    if (!data) {
      error = "no screenshot base directory is set and there is no data folder";
      return std::nullopt;
    }
    root = data->path;
    base = data->path / "screenshots";
  }
  const fs::path folder = folderName.empty() ? base : base / folderName;
  // A symbolic link placed in the way (the data folder's "screenshots", or the named folder)
  // must not send the files elsewhere.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(folder, ec);
  fs::path realRoot = ec ? fs::path() : fs::weakly_canonical(root, ec);
  if (realRoot.has_relative_path() && realRoot.filename().empty()) realRoot = realRoot.parent_path();  // "data/"
  const auto [end, inside] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
  if (ec || end != realRoot.end()) {
    error = "the folder '" + folder.string() + "' leads to '" + real.string() + "', outside '" + root.string() + "'";
    return std::nullopt;
  }
  return folder;
}

void ScreenshotMaker::start() {
  // Without a Level only the timer is off: lateUpdate still honours isCapturing.
  if (!scene().find<Level>()) return;  // a developer tool for level scenes only
  startRoutine(CaptureCycle());
}

void ScreenshotMaker::lateUpdate() {
  if (!isCapturing) return;
  // Cleared before the routine starts, so one request gives one capture; setting it again in a
  // later frame asks for another.
  isCapturing = false;
  startRoutine(CaptureAtEndOfFrame());
}

engine::Routine ScreenshotMaker::CaptureCycle() {
  for (;;) {
    co_await engine::WaitSeconds{MathUtils::Random(minDelay, maxDelay)};
    co_await engine::EndOfFrame{};
    Capture();
  }
}

engine::Routine ScreenshotMaker::CaptureAtEndOfFrame() {
  co_await engine::EndOfFrame{};
  Capture();
}

void ScreenshotMaker::Capture() {
  engine::Renderer* renderer = engine().get<engine::Renderer>();
  if (!renderer) {
    engine::Log::error("ScreenshotMaker on '" + gameObject().name() + "': no renderer; nothing captured");
    return;
  }
  std::string error;
  const std::optional<fs::path> folder = TargetFolder(engine(), folderName, error);
  std::error_code ec;
  if (folder) fs::create_directories(*folder, ec);
  if (!folder || ec) {
    engine::Log::error("ScreenshotMaker on '" + gameObject().name() + "': " +
                       (folder ? "cannot make the folder '" + folder->string() + "': " + ec.message() : error));
    return;
  }
  // The capture goes to a hidden name first, so a failed write never leaves a numbered file.
  const fs::path tmp = *folder / (".capture-" + std::to_string(handle().index) + ".png");
  // In the headless case the callback may run after Capture has returned, so it holds copies of
  // the paths and the engine pointer and nothing of this component.
  engine::Engine* eng = &engine();
  const fs::path dir = *folder;
  auto done = [eng, dir, tmp](bool ok, const std::string& why) {
    if (ok) {
      placeCapture(*eng, dir, tmp);
      return;
    }
    engine::Log::error("ScreenshotMaker: the capture was not written: " + why);
    std::error_code ignored;
    fs::remove(tmp, ignored);
  };
  if (renderer->headless()) {
    // Headless frames are drawn only when asked for: draw and capture the next one.
    renderer->requestScreenshot(tmp.string(), done);
  } else {
    // The callback takes the error text by reference, so it sees what captureTo wrote there
    // whichever argument is evaluated first.
    done(renderer->captureTo(tmp.string(), error), error);
  }
}

}  // namespace cupful
