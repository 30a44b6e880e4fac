/*
 * Edits a scene's JSON so that its BuyLevel component has a form showing the same attempts number,
 * then swaps the new text in for the old file. runAuthor checks the arguments, reads the scene
 * into an ordered document and changes it in place through the pointers that componentOf returns.
 * formatSceneDocument turns the document back into text, which has to pass a trial build before a
 * temporary file is renamed over the scene. Components are registered and the data directory is
 * set before GameData is asked for and before that build.
 */
#include "app/author.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "app/run.h"
#include "economy/suggestions.h"
#include "levels/game_data.h"
#include "platform/data/data_assets.h"
#include "platform/data/scene_files.h"
#include "platform/scene/authored.h"
#include "platform/scene/scene_source.h"

namespace cupful::app {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kUsage = "usage: cupful author buy-level --scene NAME [--attempts N] [--assets DIR]";

// Python's json.dumps with its default separators, as the level tool writes.
std::string dumps(const Json& v) {
  // Containers are joined here because the library's compact dump puts no space after its
  // separators: {"a":[1,2]} comes out as {"a": [1, 2]}. Keys and scalars still go through dump,
  // which quotes and escapes them.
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

bool readJson(const fs::path& path, Json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "can't read '" + path.string() + "'";
    return false;
  }
  try {
    out = Json::parse(in);
  } catch (const Json::parse_error& e) {
    error = path.string() + ": malformed JSON: " + e.what();
    return false;
  }
  // Once this has passed, callers loop over "objects" without testing for it again.
  if (!out.is_object() || !out.contains("objects") || !out["objects"].is_array()) {
    error = path.string() + ": expected an object with an \"objects\" array";
    return false;
  }
  return true;
}

// The result points into the given object, so a write through it changes the document. The first
// component of the type wins, and null means there is none.
Json* componentOf(Json& object, std::string_view type) {
  if (!object.contains("components") || !object["components"].is_array()) return nullptr;
  for (Json& c : object["components"])
    if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}

// The id by which the scene's MainCanvas object is reachable: a plain object of the scene, or
// an object of a template copy ("copy" for the copy's root, "copy/inner" otherwise).
std::string mainCanvasId(Json& scene, const fs::path& assets) {
  // An object without an id goes by its position counted from zero, so the third object is "#2".
  size_t index = 0;
  for (Json& o : scene["objects"]) {
    const std::string id = o.value("id", "#" + std::to_string(index));
    ++index;
    if (componentOf(o, "MainCanvas")) return id;
    if (!o.contains("template") || !o["template"].is_string()) continue;
    const std::string name = o["template"].get<std::string>();
    if (!engine::isPlainName(name)) continue;
    // A template that can't be read is passed over and its message dropped, since a later object
    // may still hold the canvas.
    Json t;
    std::string ignored;
    if (!readJson(assets / "templates" / (name + ".json"), t, ignored)) continue;
    // Only the first object in a template counts as its root. For a copy "ui", a canvas there
    // gives "ui", while one in a later object "main" gives "ui/main".
    bool root = true;
    for (Json& inner : t["objects"]) {
      if (componentOf(inner, "MainCanvas")) return root ? id : id + "/" + inner.value("id", "");
      root = false;
    }
  }
  return {};
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cupful author: %s\n", message.c_str());
  return status;
}

}  // namespace

std::string formatSceneDocument(const Json& doc) {
  std::string out = "{\n";
  if (doc.contains("comment")) out += "  \"comment\": " + dumps(doc["comment"]) + ",\n";
  out += "  \"objects\": [\n";
  // The document is const here, so this lookup can't add a missing key: "objects" must be present,
  // as readJson makes sure.
  const Json& objects = doc["objects"];
  for (size_t i = 0; i < objects.size(); ++i) {
    const Json& o = objects[i];
    Json head = Json::object();
    for (auto& [k, v] : o.items())
      if (k != "components" && k != "overrides") head[k] = v;
    std::string line = "    " + dumps(head);
    // Takes off the closing brace so that overrides and components can follow the plain keys; the
    // brace is put back when the line is added to out.
    line.pop_back();
    std::vector<std::string> parts;
    if (o.contains("overrides")) parts.push_back("\"overrides\": " + dumps(o["overrides"]));
    if (o.contains("components")) {
      std::string comps = "\"components\": [\n";
      for (size_t c = 0; c < o["components"].size(); ++c)
        comps += (c ? ",\n" : "") + std::string("      ") + dumps(o["components"][c]);
      parts.push_back(comps + "]");
    }
    // The comma is left out only before the first part of an object with no plain keys, where the
    // line is still a bare "{".
    for (size_t p = 0; p < parts.size(); ++p) line += (p || !head.empty() ? ", " : "") + parts[p];
    out += line + "}" + (i + 1 < objects.size() ? "," : "") + "\n";
  }
  return out + "  ]\n}\n";
}

bool isAuthorCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "author"; }

int runAuthor(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1] != "buy-level") return fail(2, kUsage);
  std::string scene;
  std::optional<int> attempts;
  fs::path assets = CUPFUL_ASSET_DIR;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option takes a value, so a last word standing alone is refused before its name is
    // looked at.
    if (i + 1 >= args.size()) return fail(2, a + " needs a value (" + kUsage + ")");
    const std::string& v = args[++i];
    if (a == "--scene") scene = v;
    else if (a == "--assets") assets = v;
    else if (a == "--attempts") {
      try {
        size_t used = 0;
        const long n = std::stol(v, &used);
        // stol stops at the first character that doesn't fit, so "12x" leaves used at 2 against a
        // length of 3. This throw and stol's own exceptions end in the same message.
        if (used != v.size() || n < 0 || n > 1000000) throw std::invalid_argument(v);
        attempts = static_cast<int>(n);
      } catch (const std::exception&) {
        return fail(2, "--attempts needs a whole number from 0 to 1000000 (got '" + v + "')");
      }
    } else {
      return fail(2, "unknown option '" + a + "' (" + kUsage + ")");
    }
  }
  if (scene.empty()) return fail(2, kUsage);
  // The name becomes part of a file path below, so it is checked first.
  if (!engine::isPlainName(scene)) return fail(2, "scene name '" + scene + "' is not a plain name");

  registerAllComponents();
  engine::DataAssets::setDirectory(assets / "data");
  const GameData* data = GameData::Instance();
  if (!data || data->buyLevelTemplate.name.empty()) return fail(1, "GameData names no buyLevelTemplate");
  const std::string form = data->buyLevelTemplate.name;

  const fs::path path = assets / "scenes" / (scene + ".json");
  Json doc;
  std::string error;
  if (!readJson(path, doc, error)) return fail(1, error);

  Json* buy = nullptr;
  for (Json& o : doc["objects"])
    if ((buy = componentOf(o, "BuyLevel"))) break;
  if (!buy) return fail(1, path.string() + ": the scene has no BuyLevel suggestion");
  if (attempts) (*buy)["_attemptsToShow"] = *attempts;
  const Json& authored = (*buy)["_attemptsToShow"];
  // If the scene holds no integer here, the number is the one a newly made BuyLevel starts with.
  const int n = authored.is_number_integer() ? authored.get<int>() : Kite::BuyLevel{}._attemptsToShow;

  // An existing form is updated; otherwise a copy of the template goes under the MainCanvas.
  bool updated = false;
  for (Json& o : doc["objects"]) {
    if (o.value("template", "") == form) {
      // A template copy is changed through its overrides, keyed by component type, and missing
      // levels are created on the way. An object that carries the form's components itself is
      // changed directly in the next branch.
      o["overrides"]["SuggestionWindowHandler"]["attemptsToShow"] = n;
      updated = true;
    } else if (componentOf(o, "BuyLevelForm")) {
      if (Json* h = componentOf(o, "SuggestionWindowHandler")) (*h)["attemptsToShow"] = n;
      updated = true;
    }
    if (updated) break;
  }
  if (!updated) {
    const std::string canvas = mainCanvasId(doc, assets);
    if (canvas.empty()) return fail(1, path.string() + ": the scene has no MainCanvas to put the buy-level form under");
    std::string id = "buyLevelForm";
    // Tries "buyLevelForm", then "buyLevelForm2", "buyLevelForm3" and so on until no object in the
    // scene has the id.
    for (int k = 2;; ++k) {
      bool taken = false;
      for (const Json& o : doc["objects"]) taken = taken || o.value("id", "") == id;
      if (!taken) break;
      id = "buyLevelForm" + std::to_string(k);
    }
    Json entry = Json::object();
    entry["id"] = id;
    entry["template"] = form;
    entry["parent"] = canvas;
    entry["overrides"]["SuggestionWindowHandler"]["attemptsToShow"] = n;
    // Growing the array can move its elements and leave buy and authored dangling. That is
    // harmless only because n was copied out earlier and neither is used from here on.
    doc["objects"].push_back(std::move(entry));
  }

  // The result must load before it replaces the file.
  const std::string text = formatSceneDocument(doc);
  engine::SceneFileSource source(assets);
  engine::StagedObjects staged;
  if (!source.buildFromText(text, path.string(), staged, error)) return fail(1, "the result would not load: " + error);
  // The temporary file sits beside the scene, so the rename stays within one directory. The
  // stream's own block closes it before the rename.
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return fail(1, "can't write '" + temp.string() + "'");
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) return fail(1, "can't replace '" + path.string() + "': " + ec.message());
  std::printf("%s: buy-level form %s, attemptsToShow %d\n", path.string().c_str(), updated ? "updated" : "added", n);
  return 0;
}

}  // namespace cupful::app
