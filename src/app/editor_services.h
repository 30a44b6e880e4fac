#pragma once
/// @file
/// What the program gives the level editor (editor/editor_services.h): proving a level with
/// ProveJob (level_prove.h), advanced in the editor's frames, and its proof's replay
/// (proof_replay.h).

#include <filesystem>

namespace engine {
class Engine;
}

namespace cupful::app {

/// Puts the editor's services into `engine`, proving with the game's assets in `assets`.
void installEditorServices(engine::Engine& engine, const std::filesystem::path& assets);

}  // namespace cupful::app
