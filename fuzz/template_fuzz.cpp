// The template loader on any text, as a copy made at run time would read it: written as a
// template file beside links to the real templates, then instantiated into a scene.
#include <filesystem>

#include "fuzz_support.h"
#include "platform/data/scene_files.h"
#include "platform/scene/engine.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  static const fs::path assets = [] {
    const fs::path dir = fuzz_support::workDir() / "assets";
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "scenes");
    for (auto& e : fs::directory_iterator(fs::path(CUPFUL_ASSET_DIR) / "templates"))
      fs::create_symlink(e.path(), dir / "templates" / e.path().filename());
    return dir;
  }();
  fuzz_support::writeFile(assets / "templates" / "Fuzz.json", fuzz_support::text(data, size));
  // A new source each time: sources keep the templates they have read.
  engine::SceneFileSource source(assets);
  engine::StagedObjects out;
  std::string error;
  source.buildTemplate("Fuzz", out, error);
  return 0;
}
