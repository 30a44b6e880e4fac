/*
 * Keeps the player's levels as records in the save store and reads them back without trusting
 * their shape. Documents and undo steps are dumped to text on the way in and parsed on the way
 * out; a damaged level is left out, and a damaged field falls back to a default. An index record
 * lists the ids, so the order of writes matters: a new level is written before it is listed, and a
 * removed one is unlisted before its record goes. Edits come in through TakeSession(), which
 * copies the model into a StoredLevel, and then save().
 */
#include "editor/editor_store.h"

#include <algorithm>
#include <cstdint>

#include "platform/log/log.h"
#include "platform/storage/save_store.h"

namespace cupful::editor {

namespace {

constexpr const char* kIndexKey = "EditorLevels";
constexpr const char* kSessionKey = "EditorSession";

// A document kept as text: nullopt when it is not the text of a JSON object.
std::optional<Json> documentOf(const nlohmann::json& text) {
  if (!text.is_string()) return std::nullopt;
  // With exceptions turned off, bad text gives a discarded value instead of a throw, and the next
  // line tests for it.
  Json doc = Json::parse(text.get<std::string>(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

std::vector<Json> listOf(const nlohmann::json& record, const char* key) {
  std::vector<Json> out;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_array()) return out;
  // An entry that does not parse is skipped alone; the others keep their order, which is the order
  // of the undo steps.
  for (const auto& d : *it)
    if (auto doc = documentOf(d)) out.push_back(std::move(*doc));
  return out;
}

// A field of a stored record, or `fallback` when it is missing or of another type (a record
// edited by hand must not stop the editor).
int intOf(const nlohmann::json& record, const char* key, int fallback) {
  const auto it = record.find(key);
  // The range is tested on the wide value before narrowing: 3000000000 is an integer but above
  // INT32_MAX, so it gives the fallback.
  return it != record.end() && it->is_number_integer() && it->get<long long>() >= INT32_MIN &&
                 it->get<long long>() <= INT32_MAX
             ? it->get<int>()
             : fallback;
}
std::string textOf(const nlohmann::json& record, const char* key, const std::string& fallback) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The ids the index record lists.
std::vector<int> idsIn(const std::optional<nlohmann::json>& index) {
  std::vector<int> out;
  if (!index || !index->is_object() || !index->contains("levels") || !(*index)["levels"].is_array()) return out;
  // The upper bound also keeps `id + 1` in create() within an int.
  for (const auto& v : (*index)["levels"])
    if (v.is_number_integer() && v.get<long long>() > 0 && v.get<long long>() < 1000000000) out.push_back(v.get<int>());
  return out;
}

}  // namespace

bool IsProven(const Json& document) {
  // Tells only that a proof object is there; whether its script wins is not tested here.
  const auto it = document.find("proof");
  return it != document.end() && it->is_object();
}

double DifficultyOf(const Json& document) {
  if (!IsProven(document)) return -1;
  const Json& proof = document["proof"];
  const auto it = proof.find("difficulty");
  return it != proof.end() && it->is_number() ? it->get<double>() : -1;
}

std::vector<int> LevelStore::ids() const { return idsIn(saves_.load(kIndexKey)); }

std::optional<StoredLevel> LevelStore::load(int id) const {
  const auto record = saves_.load(KeyOf(id));
  if (!record) return std::nullopt;
  std::optional<Json> doc;
  // A document found here also means the record is an object, which the field reads below rely on.
  if (record->is_object() && record->contains("document")) doc = documentOf((*record)["document"]);
  if (!doc) {
    engine::Log::warning("My levels: the record " + KeyOf(id) + " holds no level document; it is left out");
    return std::nullopt;
  }
  StoredLevel level;
  level.id = id;
  level.name = textOf(*record, "name", "My level " + std::to_string(id));
  level.document = std::move(*doc);
  level.undo = listOf(*record, "undo");
  level.redo = listOf(*record, "redo");
  level.selected = intOf(*record, "selected", -1);
  level.copiedFrom = intOf(*record, "copiedFrom", 0);
  const auto rev = record->find("revision");
  level.revision = rev != record->end() && rev->is_number_integer() ? rev->get<long long>() : 0;
  return level;
}

std::optional<StoredLevel> LevelStore::create(const Json& document, const std::string& name, int copiedFrom) {
  const auto index = saves_.load(kIndexKey);
  const std::vector<int> known = idsIn(index);
  int next = 1;
  if (index && index->is_object()) next = std::max(1, intOf(*index, "next", 1));
  // The new id lies above every listed one even when the stored counter lags: ids 1 and 5 with
  // "next" at 3 give 6.
  for (int id : known) next = std::max(next, id + 1);
  StoredLevel level;
  level.id = next;
  level.name = name.empty() ? "My level " + std::to_string(next) : name;
  level.document = document;
  level.copiedFrom = copiedFrom;
  // The level first, then the list naming it: a kill between the two leaves an unlisted record,
  // never a listed level without one.
  if (!save(level)) return std::nullopt;
  nlohmann::json list = nlohmann::json::array();
  for (int id : known) list.push_back(id);
  list.push_back(level.id);
  if (!saves_.save(kIndexKey, {{"levels", list}, {"next", level.id + 1}})) return std::nullopt;
  return level;
}

bool LevelStore::save(StoredLevel& level) {
  // The record carries the coming revision, while the level in memory is raised only once the
  // write has succeeded, so both agree after a refusal too.
  nlohmann::json record{{"name", level.name},           {"document", level.document.dump()},
                        {"selected", level.selected},   {"copiedFrom", level.copiedFrom},
                        {"revision", level.revision + 1}};
  record["undo"] = nlohmann::json::array();
  for (const Json& d : level.undo) record["undo"].push_back(d.dump());
  record["redo"] = nlohmann::json::array();
  for (const Json& d : level.redo) record["redo"].push_back(d.dump());
  if (!saves_.save(KeyOf(level.id), record)) return false;
  ++level.revision;
  return true;
}

bool LevelStore::remove(int id) {
  const auto index = saves_.load(kIndexKey);
  std::vector<int> known = idsIn(index);
  known.erase(std::remove(known.begin(), known.end(), id), known.end());
  nlohmann::json list = nlohmann::json::array();
  for (int k : known) list.push_back(k);
  // The counter is carried over, so deleting the newest level does not free its id for another
  // one.
  const int next = index && index->is_object() ? intOf(*index, "next", id + 1) : id + 1;
  // The list is written first: a stop before the record is removed leaves an unlisted record, not
  // a listed id with nothing behind it.
  if (!saves_.save(kIndexKey, {{"levels", list}, {"next", next}})) return false;
  if (openLevel() == id) setOpenLevel(0);
  return saves_.remove(KeyOf(id));
}

int LevelStore::openLevel() const {
  const auto session = saves_.load(kSessionKey);
  // Negative numbers pass through as they are: the editor stores −7 while the game's level 7 is
  // open.
  return session && session->is_object() ? intOf(*session, "open", 0) : 0;
}

void LevelStore::setOpenLevel(int id) { saves_.save(kSessionKey, {{"open", id}}); }

// Id, name, origin and revision stay as they were; only what an edit can change is copied.
void TakeSession(const EditorModel& model, StoredLevel& level) {
  level.document = model.document();
  level.undo = model.undoList();
  level.redo = model.redoList();
  level.selected = model.selected();
}

}  // namespace cupful::editor
