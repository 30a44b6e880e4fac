#pragma once
/// @file
/// The preference store as the level components reach it.

namespace engine {
class Engine;
class PrefStore;
}  // namespace engine

namespace cupful {

/// The engine's preference store, or nullptr with an error naming `who` when there is none.
engine::PrefStore* levelPrefs(engine::Engine& engine, const char* who);

}  // namespace cupful
