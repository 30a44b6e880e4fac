#pragma once
/// @file
/// A copy of a Physics2D world's bodies in a bare Box2D world, for benchmarks that compare the
/// engine's step with Box2D's own on the same bodies. Game code never needs it.

class b2World;

namespace engine {

class Physics2D;

/// Adds to `out` a body for every body of `physics` (same type, pose, velocities, damping,
/// sleep state and flags) with a copy of each of its fixtures (shape, material, filter),
/// in the same order. Sensor fixtures are left out unless `withSensors`: the engine's
/// own contact filter never lets them make contacts, so leaving them out gives the strictest
/// baseline. `out` keeps its own settings (gravity, sleeping).
void copyWorldInto(Physics2D& physics, b2World& out, bool withSensors = false);

}  // namespace engine
