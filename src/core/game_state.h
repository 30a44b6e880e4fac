#pragma once
/// @file
/// The states of a level.

#include <cstdint>

namespace cupful {

/// Stored as a 32-bit integer.
enum class GameState : int32_t { Pregame = 0, Running = 1, Pause = 2, Win = 3, Lose = 4, Postgame = 5 };

/// "Pregame", "Running", …
const char* gameStateName(GameState state);

}  // namespace cupful
