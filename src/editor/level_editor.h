#pragma once
/// @file
/// The level editor's scene components: LevelEditor (the level being edited, its saving, the
/// toolbar's actions, My levels, Test, Prove and the code), EditorField (the play field drawn
/// with every piece, taking the presses that select, move, turn and resize), EditorPaletteItem
/// (one piece of the palette, tapped or dragged onto the field), EditorLevelRow (a row of My
/// levels) and OpenEditorOnClick (the main menu's "Create").

#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include <nlohmann/json_fwd.hpp>

#include "core/button_listener.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace engine {
class RectTransform;
}

namespace cupful {
class SceneLoader;
}

namespace cupful::editor {

using Json = nlohmann::ordered_json;
class EditorModel;
class LevelStore;
class ProveTask;
class ProofReplay;
struct StoredLevel;

/// The scene a level is played in by Test.
constexpr const char* kTestSceneName = "EditorTest";

/// Builds the scene a player's level is played in (the level builder's scene, numbered
/// kPlayerLevelNumber (level_builder.h), whose menu buttons return to `returnScene`). False with `error` naming
/// the piece when the document does not build.
bool BuildPlayScene(const Json& document, const std::string& returnScene, nlohmann::json& scene, std::string& error);

/// One per editor scene.
class LevelEditor : public engine::Component {
 public:
  engine::Ref<engine::Text> status;          ///< one line: what just happened, or why not
  engine::Ref<engine::Text> title;           ///< the level's name and state
  engine::Ref<engine::Text> snapLabel;       ///< the grid button's label ("Grid on" / "Grid off")
  engine::Ref<engine::Text> settingLabel;    ///< the selected piece's setting ("fill to 50 %")
  engine::Ref<engine::SceneObject> myLevelsWindow;
  engine::Ref<engine::SceneObject> levelList;      ///< parent of the rows of the player's levels
  engine::Ref<engine::SceneObject> gameLevelList;  ///< parent of the rows of the game's levels
  engine::TemplateRef rowTemplate;                 ///< a row: a Button with an EditorLevelRow and a Text
  engine::TemplateRef gameRowTemplate;
  engine::Ref<engine::SceneObject> editCopyButton;  ///< shown while a game level is open
  engine::Ref<engine::SceneObject> proveWindow;
  engine::Ref<engine::RectTransform> proveBar;      ///< its fill: width follows the progress
  engine::Ref<engine::Text> proveText;
  engine::Ref<engine::SceneObject> replayView;      ///< where a proof is played back, in the proving window
  engine::Ref<engine::SceneObject> codeWindow;
  engine::Ref<engine::Text> codeText;
  /// Real seconds of proving work per frame.
  float proveSliceSeconds = 0.008f;

  // --- Toolbar ---
  void Undo();
  void Redo();
  void Delete();
  void Duplicate();
  void ToggleSnap();
  void TurnLeft();
  void TurnRight();
  void Grow();
  void Shrink();
  /// A step down or up of the selected piece's setting shown, and the next of its settings.
  void SettingDown();
  void SettingUp();
  void NextSetting();
  void Test();
  void Prove();
  void CancelProve();
  void CloseProve();
  /// Plays the level's proof back in the proving window.
  void Watch();
  void Export();
  void CloseCode();
  void BackToMenu();
  // --- My levels ---
  void ShowMyLevels();
  void HideMyLevels();
  void NewLevel();
  /// Makes a level of the code on the clipboard (pasted): checked whole, unproven until proved
  /// here.
  void Import();
  void DeleteLevel();
  /// Opens the player's level `id`.
  void OpenLevel(int id);
  /// Opens the game's level `number` read-only.
  void OpenGameLevel(int number);
  /// Makes a level of the player's own from the open game level and opens it.
  void EditCopy();

  // --- For the field and the palette ---
  EditorModel& model() { return *model_; }
  bool readOnly() const { return readOnly_; }
  /// Adds a palette piece at a world point (a drop) or, without one, at its own default place.
  void AddPiece(const std::string& paletteName);
  void AddPieceAt(const std::string& paletteName, double x, double y, bool exact = false);
  /// After a step of the model: saves it and tells the player what changed.
  void Committed(const std::string& what);
  /// A refused step or any other message.
  void Say(const std::string& line);
  /// The palette piece being dragged and where (window pixels), for the field to draw.
  std::optional<std::pair<std::string, glm::vec2>> paletteDrag;

  /// The id of the open level of the player's (0 for a game level or none).
  int OpenLevelId() const;
  /// Whether a proof is being looked for.
  bool Proving() const { return task_ != nullptr; }
  /// The proof being played back, or nullptr.
  const ProofReplay* Replay() const { return replay_.get(); }

  LevelEditor();
  ~LevelEditor() override;
  void start() override;
  void update() override;

 private:
  void show(const Json& document, bool readOnly);
  // Makes `level`, as loaded from the store, the one being edited.
  void openStored(StoredLevel level);
  void refreshTitle();
  void fillLists();
  bool editable();
  void finishProve();

  std::unique_ptr<EditorModel> model_;
  std::unique_ptr<LevelStore> store_;
  std::unique_ptr<StoredLevel> current_;
  bool readOnly_ = false;
  int gameLevel_ = 0;
  std::unique_ptr<ProveTask> task_;
  std::unique_ptr<ProofReplay> replay_;
  bool replayOver_ = false;
  engine::Ref<SceneLoader> loader_;
};

/// The play field of the editor: covers a rectangle of the view's shape, which shows the whole
/// view (5.625 × 10 world units), the field's bounds, the top bar's area, the grid, every piece
/// and the selection's handles.
class EditorField : public engine::Graphic,
                    public engine::PointerDownHandler,
                    public engine::PointerUpHandler,
                    public engine::DragHandler {
 public:
  void draw(engine::DrawContext& dc, const engine::UIDrawArgs& args) const override;
  void onPointerDown(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;
  void onDrag(const engine::PointerEvent& e) override;
  bool dragsAtOnce() const override { return true; }

  /// World point under a window pixel, and whether the pixel lies on the field.
  glm::dvec2 toWorld(glm::vec2 pixel) const;
  bool holds(glm::vec2 pixel) const;

 private:
  enum class Mode { None, Move, Resize, Rotate };
  LevelEditor* editor();
  engine::Ref<LevelEditor> editor_;
  Mode mode_ = Mode::None;
  glm::dvec2 grab_{0.0};
};

/// One piece of the palette (`piece` names a palette entry, "PaletteCupMedium"): drawn as the
/// piece with its label; a tap adds it at its default place, a drag onto the field adds it
/// where it is let go.
class EditorPaletteItem : public engine::Graphic,
                          public engine::PointerDownHandler,
                          public engine::PointerUpHandler,
                          public engine::PointerClickHandler,
                          public engine::DragHandler {
 public:
  std::string piece;

  void draw(engine::DrawContext& dc, const engine::UIDrawArgs& args) const override;
  void onPointerDown(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;
  void onPointerClick(const engine::PointerEvent& e) override;
  void onDrag(const engine::PointerEvent& e) override;

 private:
  bool dragged_ = false;
};

/// Shows the proof the scene's LevelEditor is playing back, scaled into its rectangle.
class EditorReplayView : public engine::Graphic {
 public:
  void draw(engine::DrawContext& dc, const engine::UIDrawArgs& args) const override;
};

/// A row of My levels: opens the player's level `levelId`, or the game's level `gameLevel`.
class EditorLevelRow : public ButtonListener {
 public:
  int levelId = 0;
  int gameLevel = 0;

 protected:
  void OnClick() override;
};

/// The main menu's "Create": opens the editor scene `editorScene`.
class OpenEditorOnClick : public ButtonListener {
 public:
  std::string editorScene = "Editor";

 protected:
  void OnClick() override;
};

/// Draws piece `index` of `document`, with world point (x, y) at pixel
/// (origin.x + x·ppu, origin.y − y·ppu).
void DrawPiece(engine::DrawContext& dc, const Json& document, size_t index, glm::vec2 origin, float ppu);

}  // namespace cupful::editor
