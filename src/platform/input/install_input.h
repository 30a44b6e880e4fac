#pragma once
/// @file
/// How the platform adds input to an engine.

#include <string>

namespace engine {

class Engine;
struct PlatformConfig;

/// Adds the Input system (it must be the first system, so its beginFrame() runs first) with
/// the backend the configuration asks for: the script file when one is given, else the
/// window's SDL input, else none (headless). Returns false with `error` naming the file and
/// event for a script that can't be read; nothing is added then.
bool installInput(Engine& engine, const PlatformConfig& config, std::string& error);

}  // namespace engine
