// The scene loader on any text: a scene file is refused with a message or built, never more.
#include "fuzz_support.h"
#include "platform/data/scene_files.h"
#include "platform/scene/scene_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  // The real assets, so that templates named by the input are found and built too.
  static engine::SceneFileSource source(CUPFUL_ASSET_DIR);
  engine::StagedObjects out;
  std::string error;
  source.buildFromText(fuzz_support::text(data, size), "fuzz.json", out, error);
  return 0;
}
