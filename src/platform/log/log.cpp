/*
 * Keeps the log's switches and lines in one process-wide state; write() stores a line first and
 * then echoes it if asked.
 */
#include "platform/log/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  bool enabled = true;
  bool echo = true;
  std::vector<LogLine> lines;
};
// Built on first use, so logging also works during static initialisation.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
  LogState& s = state();
  if (!s.enabled) return;
  s.lines.push_back(LogLine{level, std::string(text)});
  // The explicit length is needed because a string_view need not end in a null character.
  if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(text.size()), text.data());
}

void Log::setEnabled(bool enabled) { state().enabled = enabled; }
bool Log::enabled() { return state().enabled; }
void Log::setEcho(bool echo) { state().echo = echo; }
const std::vector<LogLine>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }

const char* Log::levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

}  // namespace engine
