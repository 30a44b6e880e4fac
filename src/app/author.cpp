/*
 * Turns numbered level documents into the files derived from them: one scene per level, a rewards
 * table, a manifest for the tests and, when its button count is wrong, the menu scene. The command
 * first builds every file's text in memory and returns at the first error, so a bad document
 * leaves the disk untouched. Only then does it compare each text with what is on disk, and either
 * write the ones that differ or, when checking, just report them. Comparison is by exact text, so
 * the formatting functions must give the same bytes for the same input.
 */
#include "app/author.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "app/run.h"
#include "levels/level_builder.h"
#include "levels/game_data.h"
#include "platform/data/data_assets.h"
#include "platform/data/safe_io.h"
#include "platform/data/scene_files.h"
#include "platform/scene/scene_source.h"

namespace cupful::app {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kUsage = "usage: cupful author levels [--check] [--assets DIR]";

// One JSON value on one line, with ", " and ": " separators and ASCII-only text: the layout of
// the scene files, which keeps their diffs readable.
std::string dumps(const Json& v) {
  // Recurses through objects and arrays to place the separators itself, and leaves only scalars
  // and keys to the library's dump, whose last argument escapes non-ASCII text. Keys go through
  // dump too, so quotes inside them are escaped.
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    for (auto& [k, x] : v.items()) {
      out += (first ? "" : ", ") + Json(k).dump(-1, ' ', true) + ": " + dumps(x);
      first = false;
    }
    return out + "}";
  }
  if (v.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + dumps(v[i]);
    return out + "]";
  }
  return v.dump(-1, ' ', true);
}

// Hands the status back so that callers can report and return in one statement: 2 for a wrong
// command line, 1 for work that failed or files that differ.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cupful author: %s\n", message.c_str());
  return status;
}

}  // namespace

// Puts each object on one line, except that its components get a line each. The document must have
// an "objects" array; of the other top-level members only "comment" is written.
std::string formatSceneDocument(const Json& doc) {
  std::string out = "{\n";
  if (doc.contains("comment")) out += "  \"comment\": " + dumps(doc["comment"]) + ",\n";
  out += "  \"objects\": [\n";
  const Json& objects = doc["objects"];
  for (size_t i = 0; i < objects.size(); ++i) {
    const Json& o = objects[i];
    Json head = Json::object();
    for (auto& [k, v] : o.items())
      if (k != "components" && k != "overrides") head[k] = v;
    // The closing brace is taken off so that overrides and components can follow on the same line:
    // {"name": "A"} becomes {"name": "A" and the brace returns after the last part. With no other
    // members the line is just an opening brace, and the first part then gets no comma.
    std::string line = "    " + dumps(head);
    line.pop_back();
    std::vector<std::string> parts;
    if (o.contains("overrides")) parts.push_back("\"overrides\": " + dumps(o["overrides"]));
    if (o.contains("components")) {
      std::string comps = "\"components\": [\n";
      for (size_t c = 0; c < o["components"].size(); ++c)
        comps += (c ? ",\n" : "") + std::string("      ") + dumps(o["components"][c]);
      parts.push_back(comps + "]");
    }
    for (size_t p = 0; p < parts.size(); ++p) line += (p || !head.empty() ? ", " : "") + parts[p];
    out += line + "}" + (i + 1 < objects.size() ? "," : "") + "\n";
  }
  return out + "  ]\n}\n";
}

bool isAuthorCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "author"; }

// Fills files without writing any. On false, error says why and files may hold the part built so
// far, so it must not be used.
bool BuildLevelFiles(const fs::path& assets, std::vector<GeneratedFile>& files, std::string& error) {
  files.clear();
  const fs::path folder = assets / "levels";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "no level folder '" + folder.string() + "'";
    return false;
  }
  std::map<int, fs::path> levels;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".json") continue;
    const int n = LevelNumberFromName(e.path().stem().string());
    if (n == 0) {
      error = e.path().string() + ": a level document is named LevelN.json (N from 1)";
      return false;
    }
    levels[n] = e.path();
  }
  // A folder that can't be opened gives an empty iteration, so this error has to be tested before
  // the empty map is taken to mean that there are no documents.
  if (ec) {
    error = "can't list '" + folder.string() + "': " + ec.message();
    return false;
  }
  if (levels.empty()) {
    error = "no level documents in '" + folder.string() + "'";
    return false;
  }
  // Keys are distinct and count from 1, so the largest equals the size only when there is no gap.
  // Levels 1, 2 and 4 give 4 against 3, and the loop then stops at the missing 3.
  if (levels.rbegin()->first != static_cast<int>(levels.size())) {
    for (int n = 1;; ++n)
      if (!levels.count(n)) {
        error = "levels are numbered 1, 2, 3 and on without a gap: there is no Level" + std::to_string(n) + ".json";
        return false;
      }
  }

  // The game data may be absent, or leave a name empty; the template here and the menu scene below
  // then fall back to fixed names.
  const GameData* data = GameData::Instance();
  const std::string form = data && !data->buyLevelTemplate.name.empty() ? data->buyLevelTemplate.name : "BuyLevel";
  engine::SceneFileSource source(assets);
  std::string rewards, manifest;
  for (const auto& [n, path] : levels) {
    std::string text;
    Json doc;
    if (!engine::readTextFile(path, text, error)) {
      error = path.string() + ": " + error;
      return false;
    }
    try {
      doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
      error = path.string() + ": malformed JSON: " + e.what();
      return false;
    }
    BuiltLevel built;
    if (!BuildLevel(doc, n, built, error, form)) {
      error = path.string() + ": " + error;
      return false;
    }
    // A scene that would not load is never written.
    const std::string scene = formatSceneDocument(built.scene);
    const fs::path scenePath = assets / "scenes" / ("Level" + std::to_string(n) + ".json");
    engine::StagedObjects staged;
    if (!source.buildFromText(scene, scenePath.string(), staged, error)) {
      error = path.string() + ": its scene would not load: " + error;
      return false;
    }
    files.push_back({scenePath, scene});
    // A reward row carries no level number: its place in the list tells the level, which holds
    // because the map is walked in ascending order. A par of 0 or less is left out.
    rewards += (rewards.empty() ? "" : ",\n") + std::string("    {\"completionReward\": ") + std::to_string(built.reward) +
               (built.par > 0 ? ", \"par\": " + std::to_string(built.par) : std::string()) + "}";
    Json row{{"level", n}, {"guide", built.guide}, {"required", built.required}};
    manifest += (manifest.empty() ? "" : ",\n") + std::string("  ") + dumps(row);
  }
  files.push_back({assets / "data" / "LevelsData.json", "{\n  \"levelsNumber\": " + std::to_string(levels.size()) +
                                                          ",\n  \"levelDatas\": [\n" + rewards + "\n  ]\n}\n"});
  files.push_back({assets.parent_path() / "tests" / "levels" / "levels.json", "[\n" + manifest + "\n]\n"});

  // The main menu's level grid has a button for every level. The menu is edited by hand, so it
  // is rewritten (in the scene files' layout) only when that count is wrong.
  const std::string menuName = data && !data->mainMenuSceneName.empty() ? data->mainMenuSceneName : "MainMenu";
  const fs::path menuPath = assets / "scenes" / (menuName + ".json");
  std::string text;
  if (!engine::readTextFile(menuPath, text, error)) {
    error = menuPath.string() + ": " + error;
    return false;
  }
  // Parsing here accepts comments and doesn't throw: malformed text gives a discarded value, which
  // is no object, so it ends in the missing LevelGrid error below.
  Json menu = Json::parse(text, nullptr, false, true);
  bool grid = false, stale = false;
  if (menu.is_object() && menu.contains("objects") && menu["objects"].is_array())
    for (Json& o : menu["objects"])
      if (o.is_object() && o.contains("components") && o["components"].is_array())
        for (Json& c : o["components"])
          if (c.is_object() && c.value("type", "") == "LevelGrid") {
            grid = true;
            const Json count = c.value("levelButtonNumber", Json());
            // Compared as doubles, so 12 and 12.0 both match twelve levels; a missing or
            // non-numeric count is treated as wrong.
            if (!count.is_number() || count.get<double>() != static_cast<double>(levels.size())) {
              c["levelButtonNumber"] = levels.size();
              stale = true;
            }
          }
  if (!grid) {
    error = menuPath.string() + ": no LevelGrid to give a button for each level";
    return false;
  }
  if (stale) files.push_back({menuPath, formatSceneDocument(menu)});
  return true;
}

int runAuthor(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1] != "levels") return fail(2, kUsage);
  fs::path assets = CUPFUL_ASSET_DIR;
  bool check = false;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--check") {
      check = true;
    } else if (a == "--assets") {
      if (i + 1 >= args.size()) return fail(2, a + " needs a value (" + kUsage + ")");
      if (args[i + 1].empty()) return fail(2, a + " needs a value, not an empty text");
      assets = args[++i];
    } else {
      return fail(2, "unknown option '" + a + "' (" + kUsage + ")");
    }
  }

  registerAllComponents();
  // Must come before BuildLevelFiles, which takes template and menu names from the game data in
  // this folder.
  engine::DataAssets::setDirectory(assets / "data");
  std::vector<GeneratedFile> files;
  std::string error;
  if (!BuildLevelFiles(assets, files, error)) return fail(1, error);
  int stale = 0;
  for (const GeneratedFile& f : files) {
    std::string now, ignored;
    // A file that can't be read counts as differing, so a missing one gets created. Files already
    // equal are not touched.
    if (engine::readTextFile(f.path, now, ignored) && now == f.text) continue;
    ++stale;
    if (check) {
      std::printf("%s: differs from what its level documents build\n", f.path.string().c_str());
      continue;
    }
    std::error_code ec;
    fs::create_directories(f.path.parent_path(), ec);
    // Files written before a failure stay in place; running again skips them as equal.
    if (!engine::writeFileAtomically(f.path, f.text, error)) return fail(1, error);
    std::printf("%s: written\n", f.path.string().c_str());
  }
  if (check && stale) return fail(1, std::to_string(stale) + " file(s) differ: run 'cupful author levels'");
  int levels = 0;
  // The folder test leaves out the rewards table and manifest, and the name test leaves out the
  // menu.
  for (const GeneratedFile& f : files)
    if (f.path.parent_path().filename() == "scenes" && LevelNumberFromName(f.path.stem().string()) > 0) ++levels;
  std::printf("%d level(s), %d file(s) %s\n", levels, stale, check ? "differ" : "written");
  return 0;
}

}  // namespace cupful::app
