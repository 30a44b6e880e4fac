#pragma once
/// @file
/// ScreenshotMaker: in a level scene, captures the whole screen at random intervals and writes
/// numbered PNG files ("Screenshot_<n>.png") into a folder under the screenshot base directory.
/// The running number is kept in the preference store, so several runs never overwrite one
/// another; an existing file is never overwritten either (the number moves past it).

#include <filesystem>
#include <optional>
#include <string>

#include "platform/scene/component.h"
#include "platform/time/routine.h"

namespace engine {
class Engine;
}

namespace cupful {

class ScreenshotMaker : public engine::Component {
 public:
  /// Preference-store key of the number of the last capture written (0 before the first).
  static constexpr const char* ScreenshotNumberKey = "ScreenshotNumber";
  /// Data asset holding the base directory ("baseDirectory": an absolute folder, or empty for
  /// the "screenshots" folder in the player's data folder).
  static constexpr const char* SettingsAsset = "ScreenshotSettings";

  /// Shortest wait before a capture, seconds of game clock (authored).
  float minDelay = 5;
  /// Longest wait before a capture, seconds of game clock (authored).
  float maxDelay = 10;
  /// Folder inside the base directory that receives the files (authored): a plain name, with no
  /// path separator and no "..".
  std::string folderName = "Screenshots";
  /// Authored for completeness; nothing captures on a key press.
  int screenshotKey = 0;
  /// When set, a capture is made at the end of this frame and the flag cleared.
  bool isCapturing = false;

  void start() override;
  void lateUpdate() override;

  /// The folder files go to, or none (with `error` saying why) when the settings or the folder
  /// name are unusable, or when a symbolic link on the way leads outside the base directory
  /// (or, without one, outside the data folder).
  static std::optional<std::filesystem::path> TargetFolder(engine::Engine& engine, const std::string& folderName,
                                                           std::string& error);

 private:
  engine::Routine CaptureCycle();
  engine::Routine CaptureAtEndOfFrame();
  void Capture();
};

}  // namespace cupful
