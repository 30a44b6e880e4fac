#pragma once
/// @file
/// Runs the program: sets up the engine, the platform and the game, loads the first scene and
/// runs it, headless for a number of frames or in a window until closed.

#include <string>

#include "app/options.h"

namespace cupful::app {

/// Runs with parsed options; returns the process exit status (0 completed, 1 bad file or a
/// failure to start).
int run(const Options& options);

/// Registers every component type the scene files may name (platform and game).
void registerAllComponents();

/// The generated component document in `format` ("text", "markdown", "schema" or "json"), after
/// registering every type: what `cupful --components FORMAT` prints and scripts/gen-docs writes.
std::string componentDocument(const std::string& format);

}  // namespace cupful::app
