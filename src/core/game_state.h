#pragma once
/// @file
/// The states of a level.

#include <cstdint>
#include <utility>

namespace cupful {

/// Stored as a 32-bit integer.
enum class GameState : int32_t { Pregame = 0, Running = 1, Pause = 2, Win = 3, Lose = 4, Postgame = 5 };

/// Every state with its name, in value order: the names of log lines, run reports and scene files.
inline constexpr std::pair<const char*, GameState> gameStateNames[] = {
    {"Pregame", GameState::Pregame}, {"Running", GameState::Running}, {"Pause", GameState::Pause},
    {"Win", GameState::Win},         {"Lose", GameState::Lose},       {"Postgame", GameState::Postgame}};

/// "Pregame", "Running", … ("Unknown" for a value outside the enumeration).
const char* gameStateName(GameState state);

}  // namespace cupful
