/*
 * Turns logged events into entries in memory and, when a path was given, into JSON lines on disk.
 * An event passes the name and initialisation checks, is stored, then goes to the file, the log
 * and the subscribers in that order. Session lines go through the same writer, and a session is
 * open only while tracking is on and a valid key has been accepted. A file failure stops writing
 * for the rest of the object's life, while storing and notifying carry on.
 */
#include "platform/sdk/analytics.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/time/game_time.h"

namespace engine {

namespace {

// The text case comes last without a test, so a fourth alternative added to the variant would make
// std::get throw here until it gets a branch of its own.
nlohmann::ordered_json valueJson(const AnalyticsValue& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) {
    // JSON has no NaN or infinity; such a value is written as null rather than breaking the line.
    return std::isfinite(*d) ? nlohmann::ordered_json(*d) : nlohmann::ordered_json(nullptr);
  }
  return std::get<std::string>(v);
}

}  // namespace

// --- AnalyticsProperties ---

AnalyticsProperties::AnalyticsProperties(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) set(e.first, e.second);
}

// The linear search keeps keys unique and in first-set order: a=1, b=2, a=3 leaves a=3, b=2.
// Adding a new key may reallocate, so a pointer from find() must not be kept across a call.
AnalyticsProperties& AnalyticsProperties::set(std::string key, AnalyticsValue value) {
  for (Entry& e : entries_)
    if (e.first == key) {
      e.second = std::move(value);
      return *this;
    }
  entries_.emplace_back(std::move(key), std::move(value));
  return *this;
}

const AnalyticsValue* AnalyticsProperties::find(std::string_view key) const {
  for (const Entry& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

nlohmann::ordered_json AnalyticsProperties::toJson() const {
  // Starting from an empty object makes an event without properties print {} rather than null.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const Entry& e : entries_) j[e.first] = valueJson(e.second);
  return j;
}

nlohmann::ordered_json AnalyticsEvent::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = name;
  j["properties"] = properties.toJson();
  return j;
}

// --- Analytics ---

Analytics::Analytics(std::filesystem::path file, const GameTime* time) : file_(std::move(file)), time_(time) {}

Analytics::~Analytics() { endSession(); }

Analytics* Analytics::instance() {
  Engine* e = Engine::current();
  return e ? e->get<Analytics>() : nullptr;
}

bool Analytics::isValidProjectKey(std::string_view key) {
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool Analytics::initialize(std::string_view projectKey) {
  if (!isValidProjectKey(projectKey)) {
    Log::error("Analytics: refused the project key '" + std::string(projectKey) +
               "' (it must be 32 lowercase hexadecimal characters)");
    return initialized_;
  }
  if (initialized_ && key_ == projectKey) return true;
  if (initialized_) {
    Log::warning("Analytics: project key changed from " + key_ + " to " + std::string(projectKey));
    // The old session must end first, because startSession() does nothing while one is open. With
    // session 1 open and tracking on, this writes the end of 1, then the start of 2 with the new
    // key.
    endSession();
  }
  key_ = std::string(projectKey);
  initialized_ = true;
  if (tracking_) startSession();
  return true;
}

void Analytics::setSessionTracking(bool on) {
  // Before initialisation this only records the wish; initialize() reads the flag and opens the
  // session.
  tracking_ = on;
  if (on && initialized_) startSession();
  if (!on) endSession();
}

void Analytics::startSession() {
  if (sessionOpen_) return;
  sessionOpen_ = true;
  // Counted before the line is built, so the first session is 1 and 0 stays free for events logged
  // outside a session.
  ++sessions_;
  nlohmann::ordered_json line;
  line["type"] = "session_start";
  line["session"] = sessions_;
  line["key"] = key_;
  line["t"] = now();
  writeLine(line);
}

void Analytics::endSession() {
  if (!sessionOpen_) return;
  sessionOpen_ = false;
  nlohmann::ordered_json line;
  line["type"] = "session_end";
  line["session"] = sessions_;
  line["t"] = now();
  writeLine(line);
}

void Analytics::logEvent(std::string_view name) { logEvent(name, AnalyticsProperties{}); }

void Analytics::logEvent(std::string_view name, const AnalyticsProperties& properties) {
  if (name.empty()) {
    Log::error("Analytics: refused an event without a name");
    return;
  }
  if (!initialized_) {
    // Reported once per run: a scene without set-up would otherwise repeat it for every event.
    if (!warnedUninitialised_)
      Log::warning("Analytics: event '" + std::string(name) + "' dropped: the service is not initialised");
    warnedUninitialised_ = true;
    return;
  }
  events_.push_back(AnalyticsEvent{std::string(name), properties, now()});
  const AnalyticsEvent& stored = events_.back();

  if (!file_.empty() && !fileFailed_) {
    nlohmann::ordered_json line;
    line["type"] = "event";
    line["session"] = sessionOpen_ ? sessions_ : 0;
    line["name"] = stored.name;
    line["properties"] = stored.properties.toJson();
    line["t"] = stored.time;
    writeLine(line);
  }
  if (logging_) Log::info("Analytics: " + stored.name + " " + stored.properties.toJson().dump());

  if (eventLogged.subscriberCount() > 0) {
    // A copy: a handler could make the vector grow.
    const AnalyticsEvent copy = stored;
    eventLogged.raise(copy);
  }
}

nlohmann::ordered_json Analytics::eventsJson() const {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const AnalyticsEvent& e : events_) a.push_back(e.toJson());
  return a;
}

void Analytics::writeLine(const nlohmann::ordered_json& line) {
  if (file_.empty() || fileFailed_) return;
  // Opened at the first line, so a run that writes nothing creates no file. The error code only
  // keeps create_directories from throwing; a directory that can't be made shows up as the failed
  // open below. Append mode keeps the lines of earlier runs.
  if (!out_.is_open()) {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    out_.open(file_, std::ios::binary | std::ios::app);
    if (!out_.is_open()) {
      fileFailed_ = true;
      Log::error("Analytics: can't open " + file_.string() + " for writing; events are kept in memory only");
      return;
    }
  }
  out_ << line.dump() << '\n';
  out_.flush();
  if (!out_) {
    fileFailed_ = true;
    Log::error("Analytics: writing " + file_.string() + " failed; events are kept in memory only");
  }
}

double Analytics::now() const { return time_ ? time_->time() : 0.0; }

// --- AnalyticsRecorder ---

AnalyticsRecorder::AnalyticsRecorder(Analytics& analytics) : analytics_(analytics) {
  token_ = analytics_.eventLogged.subscribe([this](const AnalyticsEvent& e) { events_.push_back(e); });
}

// The handler holds this object's address, so it must be gone before the object is.
AnalyticsRecorder::~AnalyticsRecorder() { analytics_.eventLogged.unsubscribe(token_); }

std::vector<std::string> AnalyticsRecorder::names() const {
  std::vector<std::string> out;
  out.reserve(events_.size());
  for (const AnalyticsEvent& e : events_) out.push_back(e.name);
  return out;
}

const AnalyticsEvent* AnalyticsRecorder::last(std::string_view name) const {
  // Searched from the back for the newest match; the pointer lasts until the next recorded event
  // or clear().
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

}  // namespace engine
