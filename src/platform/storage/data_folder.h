#pragma once
/// @file
/// The player's data folder as a service (engine.get<DataFolder>()): where the program keeps the
/// preference store, the analytics lines and files written for developers. installPlatform()
/// adds it when PlatformConfig::dataDir is set; tests without one have no such service.

#include <filesystem>

namespace engine {

struct DataFolder {
  explicit DataFolder(std::filesystem::path p) : path(std::move(p)) {}
  /// Absolute or relative folder; may not exist yet (writers create what they need).
  std::filesystem::path path;
};

}  // namespace engine
