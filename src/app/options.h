#pragma once
/// @file
/// The program's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cupful::app {

struct Options {
  bool help = false;
  bool headless = false;
  std::string components;        ///< --components [FORMAT]: "text", "markdown", "schema" or "json"; empty: run the game
  std::string scene;             ///< --scene: first scene (default: the main menu)
  std::string level;             ///< --level: a shared level to play (a level code, or a file with a document or a code)
  std::optional<int64_t> frames; ///< --frames: frames to run headless
  std::optional<double> seconds; ///< --seconds: game seconds to run headless
  std::optional<double> dt;      ///< --dt: fixed frame time in seconds
  std::optional<uint32_t> seed;  ///< --seed: seed of the global random stream
  std::string script;            ///< --script: scripted input file
  std::string screenshot;        ///< --screenshot: PNG written at the end
  std::string report;            ///< --report: JSON run report written at the end
  std::string dataDir;           ///< --data-dir: where the preference store lives
  std::string assetsDir;         ///< --assets: asset folder (default: the source tree's)
};

/// Parses argv. On a bad flag or value returns nullopt and sets `error` to a one-line message.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

/// The --help text.
std::string usageText();

/// A flag's value as a whole number from `lo` to `hi`: false for anything else (a sign, a
/// fraction, trailing characters, too large), which the caller refuses with its own message.
bool parseWholeInRange(const std::string& text, long long lo, long long hi, long long& out);

}  // namespace cupful::app
