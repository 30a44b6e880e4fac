#pragma once
/// @file
/// Runs the program: sets up the engine, the platform and the game, loads the first scene and
/// runs it, headless for a number of frames or in a window until closed.

#include "app/options.h"

namespace cupful::app {

/// Runs with parsed options; returns the process exit status (0 completed, 1 bad file or a
/// failure to start).
int run(const Options& options);

/// Registers every component type the scene files may name (platform and game).
void registerAllComponents();

}  // namespace cupful::app
