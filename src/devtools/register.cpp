/*
 * Adds the in-scene test components and the screenshot maker to the same shared registry, behind a
 * run-once guard of its own. Scene files can then place them by name.
 */
#include "devtools/register.h"

#include "core/game_state_machine.h"
#include "devtools/screenshot_maker.h"
#include "devtools/test_runner.h"
#include "platform/scene/registration.h"
#include "platform/ui/graphic.h"

namespace cupful {

void registerDevtoolsComponents() {
  if (!engine::ComponentRegistry::firstTime(&registerDevtoolsComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  r.add<TestManager>("TestManager");
  r.add<TestManagerLogger>("TestManagerLogger")
      .needs<TestManager>()
      .field("passedText", &TestManagerLogger::passedText, "The text of the passed count")
      .field("failedText", &TestManagerLogger::failedText, "The text of the failed count (authored); its object is hidden while nothing failed");
  // The state machine is needed because the test drives it to Win and then back to Running.
  r.add<CoreTests>("CoreTests")
      .needs<GameStateMachine>();
  r.add<RandomTests>("RandomTests");
  r.add<AwakeTest>("AwakeTest");
  // The random captures between minDelay and maxDelay start only in a scene with a Level.
  // isCapturing is checked in every late update without that condition, so setting it requests a
  // single capture in other scenes too.
  r.add<ScreenshotMaker>("ScreenshotMaker")
      .field("minDelay", &ScreenshotMaker::minDelay, "Shortest wait before a capture, seconds of game clock")
      .field("maxDelay", &ScreenshotMaker::maxDelay, "Longest wait before a capture, seconds of game clock")
      .field("folderName", &ScreenshotMaker::folderName, "Folder inside the base directory that receives the files: a plain name, with no path separator and no \"..\"")
      .field("screenshotKey", &ScreenshotMaker::screenshotKey, "Authored for completeness; nothing captures on a key press")
      .field("isCapturing", &ScreenshotMaker::isCapturing, "When set, a capture is made at the end of this frame and the flag cleared");
}

}  // namespace cupful
