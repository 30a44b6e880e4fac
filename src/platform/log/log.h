#pragma once
/// @file
/// The development log: diagnostic lines for developers, never shown to the player.
/// Lines go to standard error (unless echo is off) and are kept in memory for the run report.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// One line of the development log.
struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
};

/// Process-wide development log. Single-threaded, like the rest of the engine.
class Log {
 public:
  static void info(std::string_view text) { write(LogLevel::Info, text); }
  static void warning(std::string_view text) { write(LogLevel::Warning, text); }
  static void error(std::string_view text) { write(LogLevel::Error, text); }
  static void write(LogLevel level, std::string_view text);

  /// Switches the log on or off for the rest of the run; lines written while off are dropped.
  static void setEnabled(bool enabled);
  static bool enabled();

  /// Whether lines are also printed to standard error (on by default).
  static void setEcho(bool echo);

  /// Every line written while enabled since the start of the run (or the last clear()).
  static const std::vector<LogLine>& lines();
  static void clear();

  /// "info", "warning" or "error".
  static const char* levelName(LogLevel level);
};

}  // namespace engine
