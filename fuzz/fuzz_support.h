#pragma once
// What every fuzz target shares: the game's components registered once, a quiet log, and a
// folder of its own for the files a target writes.

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <string_view>

#include "app/run.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"

namespace fuzz_support {

// Registers the game's components and silences the log (the fuzzer's input makes it loud).
inline void setUpOnce() {
  static const bool done = [] {
    cupful::app::registerAllComponents();
    engine::Log::setEcho(false);
    return true;
  }();
  (void)done;
  engine::Log::clear();  // the log keeps its lines; a long run must not grow it
}

// A folder for this process's files, made on first use; in memory (/dev/shm) where there is
// one, since targets write a file or two per input.
inline const std::filesystem::path& workDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto d = base / ("cupful-fuzz-" + std::to_string(::getpid()));
    // libFuzzer ends without running exit handlers, so a run clears what ended runs left.
    for (auto& e : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("cupful-fuzz-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 12, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(e.path(), ec);
    }
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the input as each named data asset (NAME.json) in the work folder, which becomes the
// data assets' folder, and drops what the assets had cached, so the next read sees the input.
inline void writeDataAssets(std::initializer_list<const char*> names, const uint8_t* data, size_t size) {
  static const bool pointed = [] {
    engine::DataAssets::setDirectory(workDir());
    return true;
  }();
  (void)pointed;
  for (const char* name : names) writeFile(workDir() / (std::string(name) + ".json"), text(data, size));
  engine::DataAssets::clearCache();
}

}  // namespace fuzz_support
