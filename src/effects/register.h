#pragma once
/// @file
/// Registration of the camera and effects components (follow and zoom, decorative motion,
/// effects) for scene files.

namespace cupful {

/// Registers every component of src/effects with its authored fields and the methods authored
/// events may call. Safe to call more than once.
void registerEffectsComponents();

}  // namespace cupful
