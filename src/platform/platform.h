#pragma once
/// @file
/// Puts the whole engine layer together: registers every platform component type for scene
/// files and adds the platform's systems and services to an Engine in frame order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Engine;
class SceneSource;

struct PlatformConfig {
  /// No window: offscreen rendering (only for frames that are captured), silent audio.
  bool headless = true;
  /// Folder with scenes/, templates/, data/, audio/, fonts/.
  std::filesystem::path assetsDir = CUPFUL_ASSET_DIR;
  /// Folder of the preference store (prefs.sqlite) and other player data.
  std::filesystem::path dataDir;
  /// Window size in pixels at start.
  int windowWidth = 540, windowHeight = 960;
  /// Scripted input file (JSON timeline); empty for live input (or none headless).
  std::string scriptFile;
  /// A script given as text instead of a file (used when not empty; `scriptFile` then only names
  /// it in messages): a caller that plays many scripts hands them over without writing files.
  std::string scriptText;
  /// Where scenes and templates come from; empty for the scene files of `assetsDir`. A caller
  /// that starts many engines on the same assets passes one source to all of them, so that
  /// each scene and template is read and checked once.
  std::shared_ptr<SceneSource> scenes;
};

/// Registers the platform's component types (rigid bodies, colliders, sprites, UI, audio,
/// tweens…) in the global ComponentRegistry. Safe to call more than once.
void registerPlatformComponents();

/// Adds the platform's systems to `engine`, in frame order: input, physics, tweens, rendering,
/// user interface, audio; then the analytics and rating-prompt services and the advertising
/// service (a system too: its loading and overlay advance after the components' updates). The preference store
/// is not made here: a caller that wants one adds it first (the rating prompt then keeps its
/// answers there). Returns false with `error` set when a required part can't start (for
/// example no display in window mode).
bool installPlatform(Engine& engine, const PlatformConfig& config, std::string& error);

}  // namespace engine
