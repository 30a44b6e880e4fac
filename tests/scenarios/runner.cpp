// Plays one scenario through the real program and checks how it ended (tests/scenarios/README.md).
//
//   cupful_scenarios DIR        the scenario in DIR (script.json, expect.json)
//   cupful_scenarios --level N  level N won by tests/levels/LevelN.win.json
//
// Before either, `--reports OUT` writes each run's exit status and report to OUT/run-N.json,
// and `--with PROGRAM [ARG...] --` plays with that command instead of the native program (the
// web build under node: `--with node cupful.js --`); scripts/web-test compares the two.
//
// Prints every difference from what was expected; exits 0 when there is none, 1 when there is
// one, 2 when the scenario itself is malformed.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "png_read.h"
#include "program_support.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const fs::path kLevels = fs::path(CUPFUL_TEST_DIR) / "levels";
// assetsFor returns this very path when a run changes nothing, and play compares against it to
// decide whether the program needs --assets.
const fs::path kAssets = CUPFUL_ASSET_DIR;

// A fault in the scenario's own files, not in the game.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Both failures become Malformed, which main turns into exit status 2, apart from the 1 of a
// failed check. The ordered JSON type keeps members in the order of the file.
json readJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Malformed("cannot read " + file.string());
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) throw Malformed(file.string() + ": not valid JSON");
  return j;
}

// A misspelt key would otherwise check nothing and let the scenario pass, so an unknown one stops
// the run.
void onlyKeys(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
  if (!j.is_object()) throw Malformed(where + ": expected an object");
  for (const auto& [k, v] : j.items())
    if (std::find_if(keys.begin(), keys.end(), [&](const char* known) { return k == known; }) == keys.end())
      throw Malformed(where + ": unknown key \"" + k + "\"");
}

// ---------------------------------------------------------------- comparing

struct Checker {
  // Differences are collected instead of thrown, so one run can report several. An empty list
  // means that everything matched.
  std::vector<std::string> faults;

  void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

  // `expected` is a value to equal (numbers compare as numbers), an object of expected members
  // (others may be there too), or one of the tests {"near": v, "within": d}, {"atLeast": n},
  // {"atMost": n}, {"oneOf": [...]}, {"any": true} (present with any value).
  void match(const json& expected, const json& actual, const std::string& where) {
    // This comes before the comparison of plain objects; otherwise {"atLeast": 1} would look for a
    // member called "atLeast" in the actual value.
    if (expected.is_object() && isTest(expected)) return test(expected, actual, where);
    if (expected.is_number() && actual.is_number()) {
      // Both sides are compared as doubles, so 1 equals 1.0 although their JSON kinds differ.
      if (expected.get<double>() != actual.get<double>()) fault(where, "expected " + expected.dump() + ", got " + actual.dump());
      return;
    }
    if (expected.is_object() && actual.is_object()) {
      for (const auto& [k, v] : expected.items()) member(v, actual, k, where);
      return;
    }
    if (expected.is_array() && actual.is_array()) {
      // Unlike objects, which may hold more than was expected, arrays must have the same length.
      // Stopping here also keeps the loop below inside `actual`.
      if (expected.size() != actual.size()) {
        fault(where, "expected " + std::to_string(expected.size()) + " items " + expected.dump() + ", got " +
                         std::to_string(actual.size()) + " " + actual.dump());
        return;
      }
      for (size_t i = 0; i < expected.size(); ++i) match(expected[i], actual[i], where + "[" + std::to_string(i) + "]");
      return;
    }
    // What is left is strings, booleans, nulls and pairs of different kinds, such as a number
    // against a string.
    if (expected != actual) fault(where, "expected " + expected.dump() + ", got " + actual.dump());
  }

  // One member of an object; an expected null means the member is not there.
  void member(const json& expected, const json& object, const std::string& key, const std::string& where) {
    const std::string at = where + "." + key;
    // Anything that is not an object counts as not having the member, so it ends as "missing"
    // rather than as an exception.
    const bool has = object.is_object() && object.contains(key);
    if (expected.is_null()) {
      // A member that is present with the value null is a fault too: the key itself has to be
      // absent.
      if (has) fault(at, "expected not to be set, got " + object[key].dump());
    } else if (!has) {
      fault(at, "missing (expected " + expected.dump() + ")");
    } else {
      match(expected, object[key], at);
    }
  }

  // One key outside the list makes it a plain object, so {"near": 1, "x": 2} is compared member by
  // member. An empty object is not a test either and therefore matches any object.
  static bool isTest(const json& e) {
    static const std::set<std::string> tests = {"near", "atLeast", "atMost", "oneOf", "any"};
    return !e.empty() && std::all_of(e.items().begin(), e.items().end(), [](const auto& kv) {
      return tests.count(kv.key()) || kv.key() == "within";
    });
  }

  // Tests in one object add up: {"atLeast": 1, "atMost": 3} against 5 passes the first and fails
  // the second. "any" has no branch here, because member() has already found the value present by
  // the time this is reached.
  void test(const json& e, const json& actual, const std::string& where) {
    // A value that is not a number is recorded as a fault here and comes back empty, which makes
    // the callers skip their comparison.
    auto number = [&](const std::string& what) -> std::optional<double> {
      if (actual.is_number()) return actual.get<double>();
      fault(where, "expected a number " + what + ", got " + actual.dump());
      return std::nullopt;
    };
    if (e.contains("near")) {
      // {"near": 2.5, "within": 0.1} accepts 2.55 and refuses 2.7. Without "within" the tolerance
      // is 1e-9, enough for rounding and little else.
      const double within = e.value("within", 1e-9);
      if (auto v = number("near " + e["near"].dump()); v && std::abs(*v - e["near"].get<double>()) > within)
        fault(where, "expected " + e["near"].dump() + " within " + json(within).dump() + ", got " + actual.dump());
    }
    if (e.contains("atLeast"))
      if (auto v = number("at least " + e["atLeast"].dump()); v && *v < e["atLeast"].get<double>())
        fault(where, "expected at least " + e["atLeast"].dump() + ", got " + actual.dump());
    if (e.contains("atMost"))
      if (auto v = number("at most " + e["atMost"].dump()); v && *v > e["atMost"].get<double>())
        fault(where, "expected at most " + e["atMost"].dump() + ", got " + actual.dump());
    if (e.contains("oneOf")) {
      bool any = false;
      for (const json& option : e["oneOf"]) {
        // Each option gets its own Checker, so the differences of an option that does not fit stay
        // out of this one's list. Options go through match() and may themselves be tests or
        // objects.
        Checker one;
        one.match(option, actual, where);
        any = any || one.faults.empty();
      }
      if (!any) fault(where, "expected one of " + e["oneOf"].dump() + ", got " + actual.dump());
    }
  }
};

// ---------------------------------------------------------------- the report's parts

bool nameMatches(const std::string& pattern, const std::string& name) {
  // "Tap*" matches "Tap" and "Tap2", and a lone "*" matches any name. An asterisk elsewhere is an
  // ordinary character.
  if (!pattern.empty() && pattern.back() == '*') return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return name == pattern;
}

// The scan goes on after a hit, so the latest event of that name wins. The pointer leads into
// `report` and is good only while that lives unchanged; it is null when no such event was logged.
const json* lastEvent(const json& report, const std::string& name) {
  const json* found = nullptr;
  for (const json& e : report["analytics"])
    if (e["name"] == name) found = &e;
  return found;
}

void checkEvents(Checker& c, const json& expected, const json& report) {
  for (const auto& [name, want] : expected.items()) {
    const std::string at = "events \"" + name + "\"";
    if (want.is_array()) {  // the properties of every one, in order
      // The array form compares the length as well, so [] expects that the event was never logged.
      json all = json::array();
      for (const json& e : report["analytics"])
        if (e["name"] == name) all.push_back(e["properties"]);
      c.match(want, all, at);
      continue;
    }
    onlyKeys(want, {"count", "properties", "keys"}, "expect events." + name);
    int count = 0;
    for (const json& e : report["analytics"]) count += e["name"] == name;
    if (want.contains("count")) c.match(want["count"], count, at + " count");
    const json* last = lastEvent(report, name);
    // An event that was never logged is no fault by itself, which lets {"count": 0} pass; only
    // wanting its properties or keys makes it one.
    if (!last) {
      if (want.contains("properties") || want.contains("keys")) c.fault(at, "never logged");
      continue;
    }
    const json& props = (*last)["properties"];
    if (want.contains("properties")) c.match(want["properties"], props, at + " properties");
    if (want.contains("keys")) {
      json keys = json::array();
      for (const auto& [k, v] : props.items()) keys.push_back(k);
      // The names are compared as an array, so an extra key, a missing one or a different order is
      // a fault.
      c.match(want["keys"], keys, at + " keys");
    }
  }
}

void checkLog(Checker& c, const json& expected, const json& report) {
  onlyKeys(expected, {"count", "levels", "startingWith"}, "expect log");
  if (expected.contains("count"))
    for (const auto& [text, want] : expected["count"].items()) {
      int n = 0;
      // The whole line has to equal the text. The wanted count may be a test such as {"atMost":
      // 2}, and 0 demands that the line is absent.
      for (const json& l : report["log"]) n += l["text"] == text;
      c.match(want, n, "log lines \"" + text + "\"");
    }
  if (expected.contains("levels"))
    for (const json& l : report["log"]) {
      bool allowed = false;
      // Each line at a level that is not listed gives its own fault, so an empty list allows no
      // log lines at all.
      for (const json& level : expected["levels"]) allowed = allowed || l["level"] == level;
      if (!allowed) c.fault("log", "a line at level " + l["level"].dump() + ": " + l["text"].dump());
    }
  if (expected.contains("startingWith"))
    for (const auto& [prefix, want] : expected["startingWith"].items()) {
      json lines = json::array();
      for (const json& l : report["log"])
        if (l["text"].get<std::string>().rfind(prefix, 0) == 0) lines.push_back(l["text"]);
      // The full lines are compared in log order, so [] expects no line with this prefix.
      c.match(want, lines, "log lines starting \"" + prefix + "\"");
    }
}

void checkSounds(Checker& c, const json& expected, const json& report) {
  onlyKeys(expected, {"count", "playing", "order"}, "expect sounds");
  const json& sounds = report["sounds"];
  if (expected.contains("count"))
    for (const auto& [clip, want] : expected["count"].items()) {
      int n = 0;
      // A trailing "*" works for counts only; "playing" and "order" below compare the clip's exact
      // name.
      for (const json& s : sounds) n += nameMatches(clip, s["clip"]);
      c.match(want, n, "sounds \"" + clip + "\" count");
    }
  // Clips whose first playback has not ended when the run does.
  if (expected.contains("playing"))
    for (const json& clip : expected["playing"]) {
      const auto first = std::find_if(sounds.begin(), sounds.end(), [&](const json& s) { return s["clip"] == clip; });
      // A clip that was played again later is still judged by its first entry, even if the later
      // playback is running.
      if (first == sounds.end()) c.fault("sounds " + clip.dump(), "never played");
      else if (!(*first)["end"].is_null()) c.fault("sounds " + clip.dump(), "ended at " + (*first)["end"].dump());
    }
  // Clips whose first playbacks start in this order.
  if (expected.contains("order")) {
    // Being below zero, this lets the first clip start at time 0.
    double previous = -1;
    for (const json& clip : expected["order"]) {
      const auto first = std::find_if(sounds.begin(), sounds.end(), [&](const json& s) { return s["clip"] == clip; });
      if (first == sounds.end()) {
        c.fault("sounds " + clip.dump(), "never played");
        // `previous` stays as it was, so the next clip is compared with the last one that did
        // play.
        continue;
      }
      const double start = (*first)["start"];
      // Equal times fail too: with starts 0, 1.5 and 1.5, the third clip is a fault.
      if (start <= previous) c.fault("sounds " + clip.dump(), "started at " + json(start).dump() + ", not after the clip before it");
      previous = start;
    }
  }
}

// A PNG that is not all one colour.
bool isPicture(const fs::path& file) {
  const testing_support::Image img = testing_support::loadPng(file);
  // An image without data counts as no picture, and it has no pixel (0, 0) to compare with.
  if (img.data.empty()) return false;
  const testing_support::Rgb first = img.at(0, 0);
  // Sampling every seventh pixel each way costs about a 49th of a full scan. A mark that falls
  // between the samples does not count as a picture.
  for (int y = 0; y < img.height; y += 7)
    for (int x = 0; x < img.width; x += 7) {
      const testing_support::Rgb p = img.at(x, y);
      if (p.r != first.r || p.g != first.g || p.b != first.b) return true;
    }
  return false;
}

// Files of the data folder: "absent", "picture" (a PNG with something drawn on it),
// {"bytes": n}; a name ending in "*.EXT" counts the files of its folder: {"count": n}.
void checkFiles(Checker& c, const json& expected, const fs::path& data) {
  for (const auto& [name, want] : expected.items()) {
    const fs::path file = data / name;
    const std::string at = "file " + name;
    if (file.filename().string().rfind("*", 0) == 0) {
      const std::string ext = file.filename().string().substr(1);
      int n = 0;
      if (fs::is_directory(file.parent_path()))
        for (const auto& e : fs::directory_iterator(file.parent_path())) n += e.path().filename().string().ends_with(ext);
      c.match(want.at("count"), n, at);
    } else if (want == "absent") {
      // "absent" has to be settled before the branch below, which treats a file that is not there
      // as a fault.
      if (fs::exists(file)) c.fault(at, "expected not to exist");
    } else if (!fs::exists(file)) {
      c.fault(at, "missing");
    } else if (want == "picture") {
      if (!isPicture(file)) c.fault(at, "not a PNG with a picture on it");
    } else if (want.is_object() && want.contains("bytes")) {
      c.match(want["bytes"], fs::file_size(file), at + " bytes");
    } else {
      throw Malformed("expect files." + name + ": \"absent\", \"picture\" or {\"bytes\": n}");
    }
  }
}

void checkRun(Checker& c, const json& expected, const testing_support::PlayRun& run, const fs::path& data) {
  onlyKeys(expected, {"status", "output", "state", "scene", "scenes", "money", "frames", "prefs", "analytics",
                      "events", "log", "sounds", "files"},
           "expect");
  // A script that says nothing of the status expects 0.
  c.match(expected.value("status", json(0)), run.program.status, "exit status");
  for (const json& text : expected.value("output", json::array()))
    if (run.program.output.find(text.get<std::string>()) == std::string::npos) c.fault("output", "does not say " + text.dump());
  // The checker is new for this run, so a fault at this point means a wrong status or missing
  // output. The program's own output is then added, and the report is not looked at.
  if (!c.faults.empty()) {
    c.fault("output", "\n" + run.program.output);
    return;
  }
  if (!run.report.is_object()) {
    // A run may end without a report, for instance when it is expected to be refused, unless the
    // scenario asks for state or prefs.
    if (expected.contains("state") || expected.contains("prefs")) c.fault("report", "none written");
    return;
  }
  for (const char* key : {"state", "scene", "scenes", "money", "frames"})
    if (expected.contains(key)) c.match(expected[key], run.report[key], key);
  // Going through member() lets null expect a pref to be unset, and prefs that are not named are
  // ignored.
  if (expected.contains("prefs"))
    for (const auto& [k, v] : expected["prefs"].items()) c.member(v, run.report["prefs"], k, "prefs");
  if (expected.contains("analytics")) {
    // This is the full list of names in order, so one event too many is a fault; "events" looks at
    // chosen events only.
    json names = json::array();
    for (const json& e : run.report["analytics"]) names.push_back(e["name"]);
    c.match(expected["analytics"], names, "analytics");
  }
  if (expected.contains("events")) checkEvents(c, expected["events"], run.report);
  if (expected.contains("log")) checkLog(c, expected["log"], run.report);
  if (expected.contains("sounds")) checkSounds(c, expected["sounds"], run.report);
  if (expected.contains("files")) checkFiles(c, expected["files"], data);
}

// ---------------------------------------------------------------- running

// `patch` merged into `target` (members replace members, null removes one, objects merge); a
// member named "NAME+" appends its items to the array NAME.
void mergePatch(json& target, const json& patch) {
  if (!patch.is_object() || !target.is_object()) {
    // Unless both sides are objects, the patch replaces the target whole. That is also how a new
    // member arrives: target[k] below creates a null, which the patch then overwrites.
    target = patch;
    return;
  }
  for (const auto& [k, v] : patch.items()) {
    if (k.size() > 1 && k.back() == '+') {
      // "events+" appends to "events". If there is no such array yet, the null created here
      // becomes one at the first push_back. The size check leaves a key that is just "+" alone.
      json& list = target[k.substr(0, k.size() - 1)];
      for (const json& item : v) list.push_back(item);
    } else if (v.is_null()) {
      target.erase(k);
    } else {
      // Patching {"a": {"x": 1, "y": 2}} with {"a": {"y": null, "z": 3}} gives {"a": {"x": 1, "z":
      // 3}}.
      mergePatch(target[k], v);
    }
  }
}

// The shipped assets with this run's changes: files of the scenario's assets/ folder in place
// of the shipped ones, then the script's patches. The rest links to the shipped files.
fs::path assetsFor(const json& patches, const fs::path& overlay, const fs::path& work) {
  if (patches.empty() && !fs::is_directory(overlay)) return kAssets;
  const fs::path dir = work / "assets";
  // The runs of a scenario share the work folder, so an earlier run's patched files would
  // otherwise carry over into this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
    const fs::path to = dir / fs::relative(e.path(), kAssets);
    // Folders are made for real and only files are links, so replacing a file here leaves the
    // shipped folder as it is. The walk visits a folder before its contents, so the place for each
    // link exists.
    if (e.is_directory()) fs::create_directories(to);
    else fs::create_symlink(e.path(), to);
  }
  if (fs::is_directory(overlay))
    for (const auto& e : fs::recursive_directory_iterator(overlay)) {
      const fs::path to = dir / fs::relative(e.path(), overlay);
      if (e.is_directory()) {
        fs::create_directories(to);
      } else {
        // The link has to go first, because copy_file refuses a target that exists.
        fs::remove(to);
        fs::copy_file(e.path(), to);
      }
    }
  for (const auto& [name, patch] : patches.items()) {
    const fs::path file = dir / name;
    // The overlay is already in place, so a patch to a file found in both applies to the
    // scenario's copy. A file that neither has starts as an empty object.
    json doc = fs::exists(file) ? readJson(file) : json::object();
    mergePatch(doc, patch);
    // Writing through the link would change the shipped file; removing it takes away the link
    // only.
    fs::remove(file);
    std::ofstream(file) << doc.dump(2);
  }
  return dir;
}

// The events of a run; {"play": "FILE"} stands for the events of tests/levels/FILE.
json eventsOf(const json& list) {
  json out = json::array();
  for (const json& e : list) {
    if (e.is_object() && e.contains("play")) {
      // The document needs a name of its own: looping over a member of the temporary would read it
      // after it was destroyed.
      const json played = readJson(kLevels / e["play"].get<std::string>());
      // The events keep their own times, and a "play" entry inside the played file is passed on
      // without being expanded.
      for (const json& inner : played["events"]) out.push_back(inner);
    } else {
      out.push_back(e);
    }
  }
  return out;
}

// Set by --with: the program plays with the shipped assets named on its command line (the web
// build's own default is its packed copy).
bool gAssetsAlways = false;
// Set by --reports: where each run's report is kept.
fs::path gReports;

testing_support::PlayRun play(testing_support::ProgramRuns& work, const json& run, const fs::path& overlay,
                              const std::string& where) {
  onlyKeys(run, {"scene", "frames", "seconds", "seed", "dt", "events", "assets", "data"}, where);
  if (!run.contains("scene")) throw Malformed(where + ": no \"scene\"");
  const json events = eventsOf(run.value("events", json::array()));
  std::vector<std::string> args = {"--scene", run["scene"].get<std::string>()};
  // "frames" wins if "seconds" is given too.
  if (run.contains("frames")) {
    args.insert(args.end(), {"--frames", run["frames"].dump()});
  } else if (run.contains("seconds")) {
    args.insert(args.end(), {"--seconds", run["seconds"].dump()});
  } else {
    // The last event, then time for the shapes to settle and the result to be counted.
    double last = 0;
    // An event without "t" counts as time 0.
    for (const json& e : events) last = std::max(last, e.value("t", 0.0));
    // A last event at 2.5 seconds gives (2.5 + 10) * 60 = 750 frames, and no events give 600. The
    // 60 is fixed here and does not follow the script's "dt".
    args.insert(args.end(), {"--frames", std::to_string(static_cast<int>((last + 10) * 60))});
  }
  for (const char* flag : {"seed", "dt"})
    if (run.contains(flag)) args.insert(args.end(), {std::string("--") + flag, run[flag].dump()});
  const fs::path assets = assetsFor(run.value("assets", json::object()), overlay, work.dir());
  if (assets != kAssets || gAssetsAlways) args.insert(args.end(), {"--assets", assets.string()});
  const json data = run.value("data", json::object());
  for (const auto& [name, text] : data.items()) {
    // These files are put in place before the program starts, so it finds them as if an earlier
    // session had left them.
    fs::create_directories((work.data() / name).parent_path());
    std::ofstream(work.data() / name) << text.get<std::string>();
  }
  return work.play(args, events);
}

// A scenario's runs: the script's "runs" (each with the script's other keys as defaults), or
// the script as one run; and the expectations, one for each.
std::vector<std::pair<json, json>> runsOf(const json& script, const json& expect) {
  std::vector<json> runs;
  if (script.contains("runs")) {
    json defaults = script;
    // play() does not accept a "runs" key, so it must not be handed down to the single runs.
    defaults.erase("runs");
    for (const json& r : script["runs"]) {
      json one = defaults;
      // A run's "events" replaces the default list, "events+" adds to it and null drops it. With
      // the default {"frames": 60}, the run {"frames": null, "seconds": 2} plays by seconds.
      mergePatch(one, r);
      runs.push_back(one);
    }
  } else {
    runs.push_back(script);
  }
  const json expects = expect.contains("runs") ? expect["runs"] : json::array({expect});
  // Runs and expectations are paired by position, so a different count would leave some without a
  // partner.
  if (expects.size() != runs.size())
    throw Malformed("expect.json has " + std::to_string(expects.size()) + " runs, script.json " + std::to_string(runs.size()));
  std::vector<std::pair<json, json>> out;
  for (size_t i = 0; i < runs.size(); ++i) out.emplace_back(runs[i], expects[i]);
  return out;
}

// ---------------------------------------------------------------- a level's win

// What every level's win shows: the level won on the first attempt, its progress saved, the
// win logged with the area its cups require (tests/levels/levels.json, written with the levels).
std::pair<json, json> levelWin(int number) {
  const std::string n = std::to_string(number);
  json entry;
  const json manifest = readJson(kLevels / "levels.json");
  for (const json& l : manifest)
    if (l["level"] == number) entry = l;
  // The entry stays null unless some row of the manifest has this number.
  if (entry.is_null()) throw Malformed("tests/levels/levels.json has no level " + n);
  const json run = {{"scene", "Level" + n}, {"events", json::array({{{"play", "Level" + n + ".win.json"}}})}};
  // Names are compared exactly, including the two spaces in "Start level:  ". The guide pref may
  // hold any value if the level has a guide and must be unset if it has none. The area gained may
  // differ from the required one by 1e-4, so 0.35 accepts 0.3499 to 0.3501 or so. A log line at
  // any level but info and warning fails the win.
  const json expect = {
      {"state", "Win"},
      {"money", {{"atLeast", 0}}},
      {"prefs",
       {{"LevelCompleted_" + n, 1},
        {"LevelAttempts_" + n, 1},
        {"LastLevel_", number},
        {"GuideRead" + n, entry["guide"].get<bool>() ? json{{"any", true}} : json(nullptr)}}},
      {"analytics", {"Start level:  " + n, "Start level", "Win level: " + n, "Win level"}},
      {"events",
       {{"Win level",
         {{"keys", {"LevelNumber", "Attempts", "ElapsedTime", "Taps", "SquareGained", "Proportion"}},
          {"properties",
           {{"LevelNumber", number},
            {"Attempts", 1},
            {"Taps", {{"atLeast", 1}}},
            {"SquareGained", {{"near", entry["required"]}, {"within", 1e-4}}}}}}}}},
      {"log", {{"levels", {"info", "warning"}}}},
  };
  return {run, expect};
}

// Left empty, this means that the native program plays.
std::vector<std::string> gCommand;  // --with

int runScenario(const std::vector<std::pair<json, json>>& runs, const fs::path& overlay, const std::string& tag,
                bool levelWinChecks) {
  testing_support::ProgramRuns work("scenario-" + tag);
  if (!gCommand.empty()) work.playWith(gCommand);
  int failed = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string where = runs.size() > 1 ? "run " + std::to_string(i + 1) : "the run";
    const testing_support::PlayRun run = play(work, runs[i].first, overlay, where);
    // The report is kept before it is checked, so a run that fails leaves its file too.
    if (!gReports.empty()) {
      fs::create_directories(gReports);
      std::ofstream(gReports / ("run-" + std::to_string(i + 1) + ".json"))
          << json{{"status", run.program.status}, {"report", run.report}}.dump(1);
    }
    Checker c;
    checkRun(c, runs[i].second, run, work.data());
    if (levelWinChecks && run.report.is_object()) {
      // The money shown at the end has to be the money that was saved.
      c.match(run.report["money"], run.report["prefs"]["Money"], "prefs.Money (the money the run ended with)");
      const json* win = lastEvent(run.report, "Win level");
      // dump() writes the shortest text that reads back as the same double. A float widened to
      // double shows here: 0.1 becomes 0.10000000149011612, 19 characters, while the decimal
      // itself takes 3. Nine characters leave room for "0." and seven digits.
      if (win && (*win)["properties"]["SquareGained"].dump().size() > 9)
        c.fault("SquareGained", "logged as " + (*win)["properties"]["SquareGained"].dump() + ", not the decimal it stands for");
    }
    for (const std::string& f : c.faults) std::cout << where << ": " << f << "\n";
    // This counts runs with faults, not the faults themselves.
    failed += !c.faults.empty();
  }
  std::cout << (failed ? "FAILED" : "passed") << " (" << runs.size() << (runs.size() == 1 ? " run" : " runs") << ")\n";
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The options may come in either order but must stand before the scenario. Each pass removes
  // what it has used, so the next option or the scenario is again at args[0].
  while (args.size() >= 2 && (args[0] == "--reports" || args[0] == "--with")) {
    if (args[0] == "--reports") {
      // Resolved right away, so the path does not depend on the folder that is current when the
      // report is written.
      gReports = fs::absolute(args[1]);
      args.erase(args.begin(), args.begin() + 2);
      continue;
    }
    auto end = std::find(args.begin() + 1, args.end(), "--");
    // Both a missing "--" and an empty command are refused.
    if (end == args.end() || end == args.begin() + 1) {
      std::cerr << "usage: --with PROGRAM [ARG...] --\n";
      return 2;
    }
    gCommand.assign(args.begin() + 1, end);
    gAssetsAlways = true;
    // `--with node cupful.js -- DIR` stores {node, cupful.js} and leaves {DIR}. The command is
    // copied out first because the erase invalidates `end`.
    args.erase(args.begin(), end + 1);
  }
  try {
    if (args.size() == 2 && args[0] == "--level") {
      // Text that does not start with a number makes stoi throw, which ends in the catch below
      // with status 2.
      const int number = std::stoi(args[1]);
      return runScenario({levelWin(number)}, {}, "level" + args[1], true);
    }
    if (args.size() == 1) {
      // Normalizing turns "." into the current folder with a trailing slash, which the next line
      // strips. Without that the folder's name, used as the tag of the run, would be empty.
      fs::path dir = fs::absolute(args[0]).lexically_normal();
      if (dir.filename().empty()) dir = dir.parent_path();  // written with a trailing '/'

      return runScenario(runsOf(readJson(dir / "script.json"), readJson(dir / "expect.json")), dir / "assets",
                         dir.filename().string(), false);
    }
    std::cerr << "usage: cupful_scenarios [--reports OUT] [--with PROGRAM [ARG...] --] DIR | --level N\n";
    return 2;
  } catch (const std::exception& e) {
    // JSON type errors and file system errors land here as well as Malformed, so they give 2 and
    // are not mistaken for a failed check.
    std::cout << "malformed scenario: " << e.what() << "\n";
    return 2;
  }
}
