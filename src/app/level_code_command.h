#pragma once
/// @file
/// `cupful level encode|decode`: level codes on the command line, through the same code the
/// editor's Export and Import use (levels/level_code.h).
///
///   cupful level encode FILE             prints the code of the proven level document in FILE
///   cupful level decode CODE|FILE [--out FILE]
///                                        prints (or writes) the level document a code holds
///
/// A level without a proof has no code: prove it first (`cupful level prove FILE`).

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupful::app {

/// Reads a level given as a code or as a file holding either a level document or a code (what
/// `cupful --level` and `cupful level decode` take). The document passes
/// ValidateLevelDocument. False with `error` saying what is wrong (and naming the file).
bool readSharedLevel(const std::string& source, nlohmann::ordered_json& document, std::string& error);

/// Plays a shared level's proof: its script from the level's start on its seed, in an engine of
/// its own from a fresh data folder in memory (nothing of the player's is read or written), as
/// `cupful --headless --seed SEED --script` plays it. True when that wins the level: only then is
/// a level from outside proven. False with `why` (no proof, a malformed one, a level that does
/// not build, or how the play ended). `assets` is the folder the game's templates are read from.
bool ProofWins(const nlohmann::ordered_json& document, std::string& why,
               const std::filesystem::path& assets = CUPFUL_ASSET_DIR);

/// Whether `args` (without the program name) are `level encode …` or `level decode …`.
bool isLevelCodeCommand(const std::vector<std::string>& args);

/// Runs it; returns the exit status: 0 done, 1 a level or code that is refused or a file that
/// can't be read or written, 2 bad arguments. Every failure has a one-line message on
/// standard error.
int runLevelCode(const std::vector<std::string>& args);

}  // namespace cupful::app
