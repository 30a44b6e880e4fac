#pragma once
/// @file
/// `cupful author …`: edit-time steps, never run by the game.
///
///   cupful author levels [--check] [--assets DIR]
///
/// levels: builds every level document (<assets>/levels/LevelN.json) into its scene
/// (<assets>/scenes/LevelN.json) with the level builder, and writes the level data
/// (<assets>/data/LevelsData.json: the number of levels and their rewards) and the play tests'
/// list of levels (tests/levels/levels.json beside the assets), and sets the main menu's
/// LevelGrid.levelButtonNumber to the number of levels. Only files whose text changes
/// are written, each atomically; nothing is written when any level fails to build or its scene
/// would not load. `--check` writes nothing and fails when a file differs.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupful::app {

/// Whether `args` (without the program name) ask for an authoring command.
bool isAuthorCommand(const std::vector<std::string>& args);

/// Runs it; returns the exit status (0 done, 2 bad arguments, 1 a file that can't be used),
/// with a one-line message on standard error when it fails.
int runAuthor(const std::vector<std::string>& args);

/// A file the level documents make, and its text.
struct GeneratedFile {
  std::filesystem::path path;
  std::string text;
};

/// Builds every file `cupful author levels` writes, without writing any; false with `error`
/// naming the document at fault.
bool BuildLevelFiles(const std::filesystem::path& assets, std::vector<GeneratedFile>& files, std::string& error);

/// A scene document in the layout of the scene files: one object per line group, one
/// component per line, JSON with ", " and ": " separators and ASCII-only text.
std::string formatSceneDocument(const nlohmann::ordered_json& doc);

}  // namespace cupful::app
