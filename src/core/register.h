#pragma once

namespace cupful {
/// Registers the game state core's component types and enums for scene files.
void registerCoreComponents();
}  // namespace cupful
