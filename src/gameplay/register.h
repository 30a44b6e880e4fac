#pragma once

namespace cupful {
/// Registers the gameplay kit's component types (health, lifetimes, the activator, the weapon,
/// markers) for scene files. Safe to call more than once.
void registerGameplayComponents();
}  // namespace cupful
