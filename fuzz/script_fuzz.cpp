// The input script reader on any text.
#include "fuzz_support.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  // Each input gets its own engine, declared before the script that is built on it and so
  // destroyed after it.
  engine::Engine eng;
  engine::ScriptedInput script(eng);
  std::string error;
  script.loadScriptText(fuzz_support::text(data, size), "fuzz.json", error);
  return 0;
}
