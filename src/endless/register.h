#pragma once

namespace cupful {
/// Registers the endless mode's components for scene files. Safe to call more than once.
void registerEndlessComponents();
}  // namespace cupful
