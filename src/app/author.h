#pragma once
/// @file
/// `cupful author …`: edit-time steps on scene files, run by the level tool (never by the game).
///
///   cupful author buy-level --scene NAME [--attempts N] [--assets DIR]
///
/// buy-level: the scene's BuyLevel suggestion gets its window from the buy-level form template
/// (GameData.buyLevelTemplate). The first run adds a copy of the template under the scene's
/// MainCanvas; later runs update the copy. `--attempts` sets the suggestion's _attemptsToShow
/// first; the form's SuggestionWindowHandler.attemptsToShow is written from it. The rest of the
/// file is kept; the result is loaded once before it is written, and nothing is written when it
/// would not load.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupful::app {

/// Whether `args` (without the program name) ask for an authoring command.
bool isAuthorCommand(const std::vector<std::string>& args);

/// Runs it; returns the exit status (0 done, 2 bad arguments, 1 a file that can't be used),
/// with a one-line message on standard error when it fails.
int runAuthor(const std::vector<std::string>& args);

/// A scene document written the way the level tool writes them: one object per line group, one
/// component per line, JSON with ", " and ": " separators and ASCII-only text.
std::string formatSceneDocument(const nlohmann::ordered_json& doc);

}  // namespace cupful::app
