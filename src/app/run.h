#pragma once
/// @file
/// Runs the program: sets up the engine, the platform and the game, loads the first scene and
/// runs it, headless for a number of frames or in a window until closed.

#include <memory>
#include <string>

#include "app/options.h"
#include "platform/platform.h"

namespace engine {
class Engine;
}

namespace cupful::app {

/// Runs with parsed options; returns the process exit status (0 completed, 1 bad file or a
/// failure to start).
int run(const Options& options);

/// Makes the engine a run starts with: the clock (fixed at --dt, 1/60 s by default, when headless
/// or with --dt), the global random stream seeded with --seed, the preference store in
/// `config.dataDir` (in memory when that is empty: a fresh data folder that leaves nothing
/// behind) and the platform. nullptr with `error` set when the platform does not start.
std::unique_ptr<engine::Engine> makeEngine(const Options& options, const engine::PlatformConfig& config,
                                           std::string& error);

/// Registers every component type the scene files may name (platform and game).
void registerAllComponents();

/// The generated component document in `format` ("text", "markdown", "schema" or "json"), after
/// registering every type: what `cupful --components FORMAT` prints and scripts/gen-docs writes.
std::string componentDocument(const std::string& format);

}  // namespace cupful::app
