/*
 * Reads a JSON timeline, checks it in full, and plays it into Input as the game clock advances.
 * Loading turns each event into a Step and sorts the steps by time; poll() then walks them with
 * one forward index, and play() turns each due step into input events or a clipboard write. A
 * click spans two polls: the press goes out in one and the stored release opens the next.
 * Positions stay view fractions until they are played.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/data/safe_io.h"
#include "platform/input/clipboard.h"
#include "platform/log/log.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Tolerance of the clock comparison: frame times summed in floating point drift by far less.
constexpr double kClockSlack = 1e-6;

// A script is a list of a few hundred events; anything near this size is not one.
constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;

const char* jsonKind(const Json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a text";
  if (j.is_array()) return "an array";
  return "an object";
}

}  // namespace

bool ScriptedInput::loadScript(const std::filesystem::path& path, std::string& error) {
  std::string text, why;
  if (!readTextFile(path, text, why, kMaxScriptBytes)) {
    error = path.string() + ": the script file " + why;
    events_.clear();
    return false;
  }
  return loadScriptText(text, path.string(), error);
}

bool ScriptedInput::loadScriptText(std::string_view text, const std::string& file, std::string& error) {
  // Old state goes before parsing, so a failed load leaves no events of an earlier script; the
  // locator is kept.
  events_.clear();
  next_ = 0;
  pendingRelease_.reset();
  fingers_.clear();
  file_ = file;

  Json root;
  std::string why;
  if (!parseJson(text, root, why)) {
    error = file + ": not valid JSON: " + why;
    return false;
  }
  // The order of these tests matters: operator[] on a non-const value throws for a text or number
  // and inserts a null for a missing key.
  if (!root.is_object() || !root.contains("events") || !root["events"].is_array()) {
    error = file + ": expected an object with an \"events\" array";
    return false;
  }
  for (auto& [k, v] : root.items())
    if (k != "events") {
      error = file + ": unknown key \"" + k + "\" (a script holds only \"events\")";
      return false;
    }

  std::vector<Step> steps;
  const Json& list = root["events"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string where = file + ": events[" + std::to_string(i) + "]: ";
    auto fail = [&](const std::string& what) {
      error = where + what;
      return false;
    };
    if (!e.is_object()) return fail(std::string("expected an object, got ") + jsonKind(e));

    Step s;
    s.index = i;
    std::string kind;
    // Finds the event's kind from its one kind key. Unknown keys are refused here, so a misspelt
    // "fingr" is reported rather than ignored.
    for (auto& [k, v] : e.items()) {
      if (k == "pointer" || k == "touch" || k == "key" || k == "click" || k == "copy") {
        if (!kind.empty()) return fail("has both \"" + kind + "\" and \"" + k + "\"; one kind per event");
        kind = k;
      } else if (k != "t" && k != "x" && k != "y" && k != "finger") {
        return fail("unknown key \"" + k + "\"");
      }
    }
    if (kind.empty()) return fail("unknown event kind; expected one of \"pointer\", \"touch\", \"key\", \"click\", \"copy\"");

    // e is const, and operator[] on a const object must not be given a missing key, hence the test
    // before the read.
    if (!e.contains("t")) return fail("needs \"t\" (seconds of game clock)");
    if (!e["t"].is_number()) return fail(std::string("\"t\" must be a number, got ") + jsonKind(e["t"]));
    s.t = e["t"].get<double>();
    if (!std::isfinite(s.t) || s.t < 0) return fail("\"t\" must be 0 or more");

    const bool hasX = e.contains("x"), hasY = e.contains("y");
    if (hasX != hasY) return fail("\"x\" and \"y\" come together");
    if (hasX) {
      for (const char* axis : {"x", "y"}) {
        if (!e[axis].is_number()) return fail(std::string("\"") + axis + "\" must be a number, got " + jsonKind(e[axis]));
        double v = e[axis].get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(v >= 0 && v <= 1)) return fail(std::string("\"") + axis + "\" must be between 0 and 1 (a fraction of the view)");
      }
      s.hasXY = true;
      s.xy = {e["x"].get<float>(), e["y"].get<float>()};
    }
    if (e.contains("finger") && kind != "touch") return fail("\"finger\" belongs to touch events only");
    if ((kind == "key" || kind == "click" || kind == "copy") && hasX) return fail("\"x\"/\"y\" do not apply to a " + kind + " event");

    using K = InputEvent::Kind;
    const Json& value = e[kind];
    if (kind == "pointer" || kind == "touch") {
      if (!value.is_string()) return fail("\"" + kind + "\" must be \"down\", \"up\" or \"move\"");
      const std::string action = value.get<std::string>();
      const bool touch = kind == "touch";
      if (action == "down") s.kind = touch ? K::TouchDown : K::PointerDown;
      else if (action == "up") s.kind = touch ? K::TouchUp : K::PointerUp;
      else if (action == "move") s.kind = touch ? K::TouchMove : K::PointerMove;
      else return fail("unknown " + kind + " action \"" + action + "\"; expected \"down\", \"up\" or \"move\"");
      if (action == "move" && !hasX) return fail("a move needs \"x\" and \"y\"");
      if (touch && e.contains("finger")) {
        const Json& f = e["finger"];
        // The range is checked in 64 bits before narrowing to int, since 4294967296 could
        // otherwise wrap to finger 0. The integer test comes first because 1.5 would be read as 1.
        if (!f.is_number_integer() || f.get<int64_t>() < 0 || f.get<int64_t>() > 1000)
          return fail("\"finger\" must be a whole number from 0 to 1000");
        s.finger = f.get<int>();
      }
    } else if (kind == "key") {
      if (!value.is_string()) return fail(std::string("\"key\" must be a key name, got ") + jsonKind(value));
      auto key = keyFromName(value.get<std::string>());
      if (!key || *key == Key::None) return fail("unknown key name \"" + value.get<std::string>() + "\"");
      s.kind = K::KeyDown;
      s.key = *key;
    } else if (kind == "copy") {
      if (!value.is_string()) return fail(std::string("\"copy\" must be a text, got ") + jsonKind(value));
      s.copy = true;
      s.name = value.get<std::string>();
    } else {
      if (!value.is_string() || value.get<std::string>().empty())
        return fail("\"click\" must be the name of a user-interface object");
      s.click = true;
      s.name = value.get<std::string>();
    }
    steps.push_back(std::move(s));
  }
  // index was set before sorting, so messages still give the place in the file: with t = 2 then t
  // = 1, events[1] plays first and is still called events[1].
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.t < b.t; });
  events_ = std::move(steps);
  return true;
}

glm::vec2 ScriptedInput::toPixels(glm::vec2 fraction) const {
  // The Screen is looked up at each call, so one added after loading is used; without one, a
  // default-constructed Screen does the conversion.
  if (const Screen* screen = engine_.get<Screen>()) return screen->fromViewFraction(fraction);
  return Screen().fromViewFraction(fraction);
}

void ScriptedInput::play(const Step& s, Input& input) {
  using K = InputEvent::Kind;
  if (s.copy) {
    setClipboardText(s.name);
    return;
  }
  if (s.click) {
    // The target is looked up when the click is due, since the object may not exist at load time.
    // An unset locator counts as not found, and later steps carry on.
    std::optional<glm::vec2> centre = locator_ ? locator_(s.name) : std::nullopt;
    if (!centre) {
      Log::error(file_ + ": events[" + std::to_string(s.index) + "]: no active user-interface object named '" +
                 s.name + "' to click; the click is skipped");
      return;
    }
    input.apply({K::PointerMove, *centre});
    input.apply({K::PointerDown, *centre});
    // The centre is kept, so the release lands where the press did even if the object moves in
    // between.
    pendingRelease_ = *centre;
    return;
  }
  glm::vec2 at = s.hasXY ? toPixels(s.xy) : input.pointerPosition();
  if (s.kind == K::TouchDown || s.kind == K::TouchUp || s.kind == K::TouchMove) {
    // A finger without x, y stays where it last was.
    if (auto it = fingers_.find(s.finger); !s.hasXY && it != fingers_.end()) at = it->second;
    // Recorded on lifts too, so a later "down" without x and y starts where this finger left. A
    // finger not seen before falls back to the pointer's position.
    fingers_[s.finger] = at;
  }
  input.apply({s.kind, at, s.finger, s.key});
}

void ScriptedInput::poll(Input& input) {
  // The release comes before the clock test, so it goes out even while the game clock stands
  // still.
  if (pendingRelease_) {
    input.apply({InputEvent::Kind::PointerUp, *pendingRelease_});
    pendingRelease_.reset();
  }
  const double clock = engine_.time().time();
  while (next_ < events_.size() && events_[next_].t <= clock + kClockSlack) {
    const Step& s = events_[next_++];
    play(s, input);
    // A click holds the rest of the timeline until its release in the next frame, so events
    // due in the same frame cannot land between its press and release.
    if (pendingRelease_) break;
  }
}

}  // namespace engine
