#pragma once
/// @file
/// The level editor's model: one level document being edited, its pieces' places and sizes on
/// the play field, the selection, and undo/redo of every step. No scene, no drawing: the
/// editor's components (level_editor.h) draw and feed it, and the tests drive it directly.
///
/// A step is one finished change (a piece added, a drag let go, a delete): the document as it
/// was before goes onto the undo list. A drag changes the document live between beginGesture()
/// and endGesture(), which then counts as one step (or none, when nothing changed).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/level_builder.h"
#include "levels/level_code.h"

namespace cupful::editor {

using Json = nlohmann::ordered_json;

/// The view the editor shows, as a level's camera shows it (world units): 11.5 high about
/// y = 0.75, so the side walls are in view and the top bar lies over y = 5.
constexpr double kViewHalfHeight = 5.75;
constexpr double kViewCenterY = 0.75;
constexpr double kViewHalfWidth = kViewHalfHeight * 1080 / 1920;
constexpr double kViewTop = kViewCenterY + kViewHalfHeight;
constexpr double kViewBottom = kViewCenterY - kViewHalfHeight;
/// The play field: between the side walls, over the floor's top and under the top bar.
constexpr double kFieldLeft = -LevelField::kHalfWidth;
constexpr double kFieldRight = LevelField::kHalfWidth;
constexpr double kFieldBottom = LevelField::kFloorTop;
constexpr double kFieldTop = LevelField::kTopBarBottom;
/// The cup line every cup's top sits on (the document's cupTop, unless set).
constexpr double kDefaultCupTop = LevelLayout::kCupTop;
/// Grid steps when snapping is on: places, sizes and angles.
constexpr double kGridStep = 0.25;
constexpr double kSizeStep = 0.05;
constexpr double kAngleStep = 5.0;
/// Pieces a level may hold in the editor, and undo steps kept.
constexpr size_t kMaxPieces = LevelLimits::kPieces;
constexpr size_t kMaxUndo = 64;

/// One entry of the palette: a button name ("PaletteCupMedium"), its label and the piece it
/// adds (its place is set where it is dropped).
struct PaletteEntry {
  std::string name;
  std::string label;
  Json piece;
};
/// Every piece the level document has: each cup kind, spawner, peg, bar, spinner, slider, lava,
/// lid, table, freezing zone, growth limit, fill line, tip, text and help.
const std::vector<PaletteEntry>& Palette();
const PaletteEntry* FindPaletteEntry(const std::string& name);

/// How a piece is drawn and hit: a box (or circle) about a centre, turned by `angle` degrees.
/// Pieces without a place (growth limit, help) are badges, laid out along the floor.
struct PieceShape {
  enum class Kind { Box, Circle, Cup, Badge, Label };
  Kind kind = Kind::Box;
  double x = 0, y = 0;  ///< centre
  double w = 0, h = 0;  ///< full width and height (a circle's diameter in both)
  double angle = 0;     ///< degrees, counter-clockwise
  bool movesX = true, movesY = true;
  bool resizes = true, rotates = false;
};
/// The shape of piece `index` of `document` (badges need the index to find their slot).
PieceShape ShapeOf(const Json& document, size_t index);

/// The cup template's inside (width, height) for a cup kind ("CupMediumMoving" → CupMedium's).
void CupInside(const std::string& kind, double& width, double& height);

class EditorModel {
 public:
  EditorModel() : EditorModel(NewLevelDocument()) {}
  explicit EditorModel(Json document);

  /// A level to start from: a large cup, a spawner over it and the fill line.
  static Json NewLevelDocument();

  const Json& document() const { return doc_; }
  const Json& pieces() const { return doc_["pieces"]; }
  size_t pieceCount() const { return doc_["pieces"].size(); }
  int selected() const { return selected_; }
  void select(int index);
  /// The topmost piece whose shape holds the world point, or −1.
  int pieceAt(double x, double y) const;

  bool snap = true;

  // --- Steps: each returns whether the document changed; a refusal sets lastError(). ---
  /// Adds the palette entry's piece centred at (x, y) (snapped unless `exact`: a piece put at
  /// its own default place stays there), constrained to the field, and selects it. Refused past kMaxPieces, and for a second fill line, growth limit, tip or help.
  bool add(const PaletteEntry& entry, double x, double y, bool exact = false);
  bool duplicateSelected();
  bool deleteSelected();
  /// Turns the selected piece (only cups turn: the document's `rotation`) by `degrees`.
  bool rotateSelected(double degrees);
  /// Scales the selected piece's size fields by `factor` (about its centre).
  bool resizeSelected(double factor);
  /// The settings of the selected piece that have no handle (a cup's share, a spinner's speed,
  /// a lid's seconds…): how many there are, the one shown now and its line ("fill to 50 %"),
  /// and a step of it up or down (`direction` +1 or −1).
  size_t settingCount() const;
  std::string settingLine() const;
  void nextSetting();
  bool adjustSetting(int direction);
  bool undo();
  bool redo();
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  /// Keeps a proof found for the document as it is now (not a step: it says something about the
  /// level, it changes nothing in it). The next step drops it again.
  void setProof(Json proof) { doc_["proof"] = std::move(proof); }
  /// Replaces the document's pieces with an arbitrary edit as one step (used by imports).
  bool replaceDocument(Json document);

  // --- Gestures (a drag): live changes, one step at the end. ---
  void beginGesture();
  /// Puts the selected piece's centre at (x, y) (snapped, constrained).
  void moveSelectedTo(double x, double y);
  /// Sets the selected piece's angle so that its rotate handle points at (x, y).
  void rotateSelectedTowards(double x, double y);
  /// Sets the selected piece's size so that its corner handle lies at (x, y).
  void resizeSelectedTo(double x, double y);
  /// Returns true when the gesture changed the document (then it is one step).
  bool endGesture();
  bool inGesture() const { return gesture_; }

  const std::string& lastError() const { return error_; }

  /// Undo and redo lists, for saving an editing session whole and restoring it.
  const std::vector<Json>& undoList() const { return undo_; }
  const std::vector<Json>& redoList() const { return redo_; }
  void restoreHistory(std::vector<Json> undo, std::vector<Json> redo, int selected);

  /// Moves and shrinks a piece so that its shape lies inside the play field.
  static void Constrain(Json& document, size_t index);

 private:
  void pushUndo(Json before);
  Json& selectedPiece() { return doc_["pieces"][static_cast<size_t>(selected_)]; }
  double snapped(double v, double step) const;
  std::string freshId(const std::string& type) const;
  bool refuse(std::string why);
  void dropProof();

  Json doc_;
  int selected_ = -1;
  size_t setting_ = 0;  // which of the selected piece's settings the buttons change
  std::vector<Json> undo_, redo_;
  bool gesture_ = false;
  Json gestureStart_;
  std::string error_;
};

}  // namespace cupful::editor
