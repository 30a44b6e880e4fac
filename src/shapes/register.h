#pragma once

namespace cupful {
/// Registers the shapes' component types (spawners, modifiers, spawn input, shape growth and
/// area, zones) for scene files. Safe to call more than once.
void registerShapesComponents();
}  // namespace cupful
