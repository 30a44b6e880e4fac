#include "devtools/register.h"

#include "devtools/screenshot_maker.h"
#include "devtools/test_runner.h"
#include "platform/scene/registry.h"
#include "platform/ui/graphic.h"

namespace cupful {

void registerDevtoolsComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<TestManager>("TestManager");
  r.add<TestManagerLogger>("TestManagerLogger")
      .field("passedText", &TestManagerLogger::passedText)
      .field("failedText", &TestManagerLogger::failedText);
  r.add<CoreTests>("CoreTests");
  r.add<RandomTests>("RandomTests");
  r.add<AwakeTest>("AwakeTest");
  r.add<ScreenshotMaker>("ScreenshotMaker")
      .field("minDelay", &ScreenshotMaker::minDelay)
      .field("maxDelay", &ScreenshotMaker::maxDelay)
      .field("folderName", &ScreenshotMaker::folderName)
      .field("screenshotKey", &ScreenshotMaker::screenshotKey)
      .field("isCapturing", &ScreenshotMaker::isCapturing);
}

}  // namespace cupful
