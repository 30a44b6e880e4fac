#pragma once
/// @file
/// The run report (--report): one JSON object describing how a run ended.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace cupful::app {

/// Builds the report of the run so far: "scene", "state", "frames", "gameTime", "money",
/// "prefs", "analytics", "log", "scenes", "sounds" (every playback started: clip, start and end
/// in seconds of the audio clock, end null while it plays).
/// Keys stay in this order (and the analytics properties in the order they were logged).
nlohmann::ordered_json buildReport(engine::Engine& engine);

/// Writes the report as pretty JSON; false with `error` set if the file can't be written.
bool writeReport(engine::Engine& engine, const std::string& path, std::string& error);

}  // namespace cupful::app
