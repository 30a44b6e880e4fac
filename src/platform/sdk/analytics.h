#pragma once
/// @file
/// The analytics service: a local stand-in with the shape of a hosted analytics SDK. Events
/// with their property maps are appended as JSON lines to a file in the player's data
/// directory, bracketed by usage-session start and end lines, and every event of the run is
/// kept in memory (for the run report and for tests). It knows nothing of the game's events.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/event.h"

namespace engine {

class GameTime;

/// One property value: an integer, a real or a text.
using AnalyticsValue = std::variant<std::int64_t, double, std::string>;

/// A property map that keeps its keys in the order they were first set: events list their
/// properties in a fixed order, and the file and the report show them that way.
class AnalyticsProperties {
 public:
  using Entry = std::pair<std::string, AnalyticsValue>;

  AnalyticsProperties() = default;
  /// Sets each pair in turn (a repeated key keeps its first place and its last value).
  AnalyticsProperties(std::initializer_list<Entry> entries);

  /// Sets `key` to `value`. A key already present keeps its place and takes the new value.
  AnalyticsProperties& set(std::string key, AnalyticsValue value);
  /// Shorthands that pick the value's kind from the argument's type (each needs its own
  /// overload: a double must never be taken for an int by the usual conversions).
  AnalyticsProperties& set(std::string key, int value) { return set(std::move(key), AnalyticsValue(std::int64_t{value})); }
  AnalyticsProperties& set(std::string key, std::int64_t value) { return set(std::move(key), AnalyticsValue(value)); }
  AnalyticsProperties& set(std::string key, double value) { return set(std::move(key), AnalyticsValue(value)); }
  AnalyticsProperties& set(std::string key, const char* value) { return set(std::move(key), AnalyticsValue(std::string(value))); }
  AnalyticsProperties& set(std::string key, std::string value) { return set(std::move(key), AnalyticsValue(std::move(value))); }

  /// The value under `key`, or nullptr.
  const AnalyticsValue* find(std::string_view key) const;
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  /// The map as a JSON object in insertion order (integers, reals and texts as JSON values).
  nlohmann::ordered_json toJson() const;

  friend bool operator==(const AnalyticsProperties&, const AnalyticsProperties&) = default;

 private:
  std::vector<Entry> entries_;
};

/// One logged event.
struct AnalyticsEvent {
  std::string name;
  AnalyticsProperties properties;  ///< empty for an event logged without a map
  double time = 0;                 ///< game clock when it was logged (0 without a clock)

  /// {"name": …, "properties": {…}} — the form of the run report.
  nlohmann::ordered_json toJson() const;
};

/// The analytics service. One per Engine, added by installPlatform(); reach it with
/// `engine().get<engine::Analytics>()` or Analytics::instance().
///
/// Call order, as with a hosted SDK: initialize(projectKey) first; events logged before a
/// successful initialize() are dropped with a warning (that is the SDK refusing, not the game
/// failing). Initialising again with the same key changes nothing, so every scene may do it.
///
/// File: each line is one JSON object, appended and flushed as it happens:
///   {"type":"session_start","session":N,"key":"…","t":seconds}
///   {"type":"event","session":N,"name":"…","properties":{…},"t":seconds}
///   {"type":"session_end","session":N,"t":seconds}
/// `t` is the game clock. A file that can't be opened or written is reported once (error)
/// and the service goes on in memory. Single-threaded, like the rest of the engine.
class Analytics {
 public:
  /// `file` is where the lines go (empty: memory only). `time` (borrowed; must outlive the
  /// service, as the Engine's clock does) stamps the lines; may be null.
  explicit Analytics(std::filesystem::path file = {}, const GameTime* time = nullptr);
  /// Ends an open usage session (writes its end line).
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  /// The service of the running engine, or nullptr when there is no engine or no service.
  static Analytics* instance();

  /// Whether `key` has the form of a project key: 32 lowercase hexadecimal characters.
  static bool isValidProjectKey(std::string_view key);

  /// Starts the service for the project `key`. A key of the wrong form is refused with an
  /// error (the service stays as it was). The same key again changes nothing; another key
  /// re-keys the service with a warning (and restarts an open session under the new key).
  /// Returns whether the service is initialised afterwards.
  bool initialize(std::string_view projectKey);
  bool initialized() const { return initialized_; }
  const std::string& projectKey() const { return key_; }

  /// Automatic usage-session tracking: while on (and initialised) a session is open; it starts
  /// when tracking is switched on or the service initialised, and ends when tracking is
  /// switched off or the service destroyed. Switching on again while on keeps the session.
  void setSessionTracking(bool on);
  bool sessionTracking() const { return tracking_; }
  bool sessionOpen() const { return sessionOpen_; }
  /// Number of sessions started so far in this run.
  int sessionCount() const { return sessions_; }

  /// The service's own logging: while on, every logged event also writes one info line to the
  /// development log ("Analytics: <name> {…}").
  void setLogging(bool on) { logging_ = on; }
  bool logging() const { return logging_; }

  /// Logs an event, with or without properties. Dropped (warning) before initialize() and for
  /// an empty name (error). Raises `eventLogged` after the event is stored.
  void logEvent(std::string_view name);
  void logEvent(std::string_view name, const AnalyticsProperties& properties);

  /// Every event logged (not dropped) in this run, in order.
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  /// events() as a JSON array of {"name": …, "properties": {…}}.
  nlohmann::ordered_json eventsJson() const;

  /// Raised for each stored event, after it is stored. Handlers must not log events.
  Event<const AnalyticsEvent&> eventLogged;

  const std::filesystem::path& file() const { return file_; }

 private:
  void startSession();
  void endSession();
  void writeLine(const nlohmann::ordered_json& line);
  double now() const;

  std::filesystem::path file_;
  const GameTime* time_ = nullptr;
  std::ofstream out_;
  bool fileFailed_ = false;
  std::string key_;
  bool initialized_ = false;
  bool tracking_ = false;
  bool sessionOpen_ = false;
  bool logging_ = false;
  bool warnedUninitialised_ = false;
  int sessions_ = 0;
  std::vector<AnalyticsEvent> events_;
};

/// Records the events an Analytics service logs while it exists, for tests:
///     engine::AnalyticsRecorder rec(*analytics);
///     … run frames …
///     EXPECT_EQ(rec.names(), (std::vector<std::string>{"Visit menu"}));
/// The service must outlive the recorder.
class AnalyticsRecorder {
 public:
  explicit AnalyticsRecorder(Analytics& analytics);
  ~AnalyticsRecorder();
  AnalyticsRecorder(const AnalyticsRecorder&) = delete;
  AnalyticsRecorder& operator=(const AnalyticsRecorder&) = delete;

  const std::vector<AnalyticsEvent>& events() const { return events_; }
  std::vector<std::string> names() const;
  /// The last recorded event of that name, or nullptr.
  const AnalyticsEvent* last(std::string_view name) const;
  void clear() { events_.clear(); }

 private:
  Analytics& analytics_;
  SubscriptionToken token_ = 0;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace engine
