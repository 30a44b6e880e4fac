// The data-asset loader and the game's own parsing of its data on any text, as both level
// data and game data.
#include "fuzz_support.h"
#include "levels/game_data.h"
#include "platform/data/data_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  fuzz_support::writeDataAssets({"LevelsData", "GameData"}, data, size);
  if (const auto* levels = cupful::LevelsData::Instance()) (void)levels->ForLevel(levels->levelsNumber);
  (void)cupful::GameData::Instance();
  (void)cupful::LevelsData::Instance();  // the cached answer
  return 0;
}
