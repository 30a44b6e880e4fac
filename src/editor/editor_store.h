#pragma once
/// @file
/// "My levels": the player's own levels, kept in the save store of the data folder. Each level
/// is one record, "EditorLevel_<id>", holding its level document and its editing session (undo
/// and redo lists, the selection), so saving an edit step is one commit: a kill at any moment
/// loses nothing of a step that was committed. Documents are kept as their JSON text, so a
/// level reads back with its fields in the order they were written. "EditorLevels" lists the ids and the next free
/// one; "EditorSession" names the level open in the editor.

#include <optional>
#include <string>
#include <vector>

#include "editor/editor_model.h"

namespace engine {
class SaveStore;
}

namespace cupful::editor {

/// One of the player's levels as kept.
struct StoredLevel {
  int id = 0;
  std::string name;
  Json document;
  std::vector<Json> undo, redo;
  int selected = -1;
  /// The game's level this one was copied from ("Edit a copy"), 0 for none.
  int copiedFrom = 0;
  /// Steps committed so far: one more with every save.
  long long revision = 0;
};

/// Whether a document carries a proof, and the difficulty the proof measured (−1 when it has
/// none). The proof's own format belongs to the prover; only these two are read here.
bool IsProven(const Json& document);
double DifficultyOf(const Json& document);

class LevelStore {
 public:
  explicit LevelStore(engine::SaveStore& saves) : saves_(saves) {}

  /// The ids of the player's levels, oldest first.
  std::vector<int> ids() const;
  std::optional<StoredLevel> load(int id) const;
  /// Makes a new level with `document` and returns it (committed before it returns); nullopt
  /// when the store refused the write.
  std::optional<StoredLevel> create(const Json& document, const std::string& name, int copiedFrom = 0);
  /// Commits the level's document and session as its next revision. False when the store
  /// refused it (the revision is then not counted).
  bool save(StoredLevel& level);
  bool remove(int id);

  /// The level open in the editor, 0 for none.
  int openLevel() const;
  void setOpenLevel(int id);

  static std::string KeyOf(int id) { return "EditorLevel_" + std::to_string(id); }

 private:
  engine::SaveStore& saves_;
};

/// The record of a model's state for `level` (its document, lists and selection).
void TakeSession(const EditorModel& model, StoredLevel& level);

}  // namespace cupful::editor
