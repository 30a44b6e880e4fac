#pragma once

namespace cupful {
/// Registers the levels, progress, navigation and window components for scene files.
/// Safe to call more than once.
void registerLevelsComponents();
}  // namespace cupful
