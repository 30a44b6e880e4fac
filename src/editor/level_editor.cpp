/*
 * Runs the editor's screen: button calls, field drags and palette drops become edits of one
 * EditorModel, which the field draws. A finished edit ends in Committed(), which copies the model
 * into `current_` and saves it. `current_` is set for a level of the player's own, `readOnly_` for
 * one of the game's, which can be viewed, tested and proven but not changed. Levels are opened
 * through show(), which replaces the model, so `current_` and `gameLevel_` must be set before it.
 * Proving jobs and replays advance in update(), and edits are refused while a job runs, so its
 * proof still fits the document.
 */
#include "editor/level_editor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "editor/editor_model.h"
#include "editor/editor_services.h"
#include "editor/editor_store.h"
#include "levels/game_data.h"
#include "levels/level_builder.h"
#include "levels/level_code.h"
#include "levels/scene_loader.h"
#include "platform/data/safe_io.h"
#include "platform/data/scene_files.h"
#include "platform/input/clipboard.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/save_store.h"
#include "platform/ui/rect_transform.h"

namespace cupful::editor {

namespace {

using engine::Color;
using engine::DrawContext;
using engine::PixelRect;

// Degrees in a radian: dividing an angle by it gives radians, so 90 becomes about 1.571.
constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kViewWidth = 2 * kViewHalfWidth;
constexpr double kViewHeight = 2 * kViewHalfHeight;
/// Handles, world units: a fingertip on the field as the editor shows it.
constexpr double kHandleRadius = 0.3;
// Measured from the piece's top edge to the handle's centre; with a radius of 0.3 the circle
// starts 0.25 above the edge.
constexpr double kRotateHandleGap = 0.55;

const Color kWallColor = Color::hex(0xe8ecf5);
const Color kObstacleColor = Color::hex(0x8f9bc4);
const Color kAccentColor = Color::hex(0xf2b33d);
const Color kLavaColor = Color::hex(0xff6a3d);
const Color kSelectColor = Color::hex(0x6fe3ff);

// Reads a field without throwing: a missing key or another type gives the fallback, so half-filled
// pieces can still be drawn.
std::string str(const Json& p, const char* key, const std::string& fallback = "") {
  const auto it = p.find(key);
  return it != p.end() && it->is_string() ? it->get<std::string>() : fallback;
}
double num(const Json& p, const char* key, double fallback) {
  const auto it = p.find(key);
  return it != p.end() && it->is_number() ? it->get<double>() : fallback;
}

// Turns world units into pixels. `origin` is the pixel of world (0, 0), and y is flipped because
// pixels count downwards: with origin (300, 600) and 100 pixels a unit, (1, 2) lands on (400,
// 400).
struct Mapping {
  glm::vec2 origin;
  float ppu;
  glm::vec2 operator()(double x, double y) const {
    return {origin.x + static_cast<float>(x) * ppu, origin.y - static_cast<float>(y) * ppu};
  }
};

// A box of `w` × `h` whose centre is (lx, ly) in the frame of a shape centred at (cx, cy) and
// turned by `angle` degrees.
void turnedBox(DrawContext& dc, const Mapping& m, double cx, double cy, double angle, double lx, double ly, double w,
               double h, Color color) {
  // The corners are turned in world space, where y points up, and mapped afterwards, so a positive
  // angle shows as counter-clockwise on the screen.
  const double a = angle / kDegrees, c = std::cos(a), s = std::sin(a);
  // The corners go round the box in order; swapping two would make the outline cross itself.
  const double local[4][2] = {{lx - w / 2, ly - h / 2}, {lx + w / 2, ly - h / 2}, {lx + w / 2, ly + h / 2}, {lx - w / 2, ly + h / 2}};
  glm::vec2 pts[4];
  for (int i = 0; i < 4; ++i) pts[i] = m(cx + local[i][0] * c - local[i][1] * s, cy + local[i][0] * s + local[i][1] * c);
  dc.fillPolygon(pts, color);
}

// Carries a point from the piece's own frame to the world, with the same rotation as turnedBox(),
// so handles stay on the drawn corners at any angle.
glm::dvec2 turned(const PieceShape& s, double lx, double ly) {
  const double a = s.angle / kDegrees;
  return {s.x + lx * std::cos(a) - ly * std::sin(a), s.y + lx * std::sin(a) + ly * std::cos(a)};
}

// Where the selected piece's handles are (world units).
glm::dvec2 resizeHandle(const PieceShape& s) {
  // On a circle the handle sits on the rim at 45 degrees: a diameter of 2 puts it at (0.707,
  // 0.707) from the centre, where a box's corner would be off the rim at (1, 1).
  if (s.kind == PieceShape::Kind::Circle) return turned(s, s.w / 2 * std::numbers::sqrt2 / 2, s.h / 2 * std::numbers::sqrt2 / 2);
  return turned(s, s.w / 2, s.h / 2);
}
// Both the drawing and the hit test in onPointerDown() ask these two functions, so a handle is
// grabbed where it is seen.
glm::dvec2 rotateHandle(const PieceShape& s) { return turned(s, 0, s.h / 2 + kRotateHandleGap); }

void text(DrawContext& dc, const std::string& line, float size, Color color, const PixelRect& box, bool bold = false) {
  engine::TextStyle style;
  style.size = size;
  style.color = color;
  style.bold = bold;
  dc.drawText(line, style, box);
}

// Rounds to the nearest whole number: 0.456 reads "46 %".
std::string percent(double v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + " %"; }

// The state of a level for its row and title.
std::string stateOf(const Json& document) {
  if (!IsProven(document)) return "not proven";
  const double d = DifficultyOf(document);
  // The difficulty figure is the model player's share of wins.
  return d >= 0 ? "proven, model wins " + percent(d) : "proven";
}

// Breaks a long code into lines a text box can show (texts break at '\n' only).
std::string wrapped(const std::string& code, size_t width) {
  // A code of 50 characters at width 24 becomes lines of 24, 24 and 2. The width must be above
  // zero, or the loop would not advance.
  std::string out;
  for (size_t i = 0; i < code.size(); i += width) out += (i ? "\n" : "") + code.substr(i, width);
  return out;
}

}  // namespace

// Draws one piece for the field, for the ghost under the finger and for the palette's buttons. It
// reads the piece's place from the document, so a caller that wants it elsewhere shifts `origin`
// instead of changing the piece.
void DrawPiece(DrawContext& dc, const Json& document, size_t index, glm::vec2 origin, float ppu) {
  const Mapping m{origin, ppu};
  const Json& p = document["pieces"][index];
  const PieceShape s = ShapeOf(document, index);
  const std::string type = str(p, "type");
  const float px = ppu;
  if (type == "cup") {
    // The wall thickness grows with the cup's scale: 0.12 at scale 1, 0.24 at scale 2.
    const double t = 0.12 * num(p, "scale", 1);
    // Walls lie inside the outline: with a width of 1 and a thickness of 0.12 their centres are at
    // ±0.44 and their outer faces at ±0.5, so the drawing fills the shape that is hit.
    turnedBox(dc, m, s.x, s.y, s.angle, -(s.w - t) / 2, 0, t, s.h, kWallColor);
    turnedBox(dc, m, s.x, s.y, s.angle, (s.w - t) / 2, 0, t, s.h, kWallColor);
    turnedBox(dc, m, s.x, s.y, s.angle, 0, -(s.h - t) / 2, s.w, t, kWallColor);
    // The share it must be filled to: a gold line inside.
    const double share = std::clamp(num(p, "share", 0.5), 0.0, 1.0);
    turnedBox(dc, m, s.x, s.y, s.angle, 0, -s.h / 2 + t + (s.h - t) * share, s.w - 2 * t, 0.03, kAccentColor);
    if (p.contains("moveTo")) {
      const double to = num(p, "moveTo", s.x);
      // The target may lie on either side of the cup, so the ends are sorted to keep the rail's
      // width from going negative.
      const glm::vec2 a = m(std::min(s.x, to), s.y), b = m(std::max(s.x, to), s.y);
      dc.fillRect({a.x, a.y - 1, b.x - a.x, 2}, kWallColor.withAlpha(0.35f));
      dc.fillCircle(m(to, s.y), 0.08f * px, kWallColor.withAlpha(0.5f));
    }
  } else if (type == "spawner") {
    dc.fillCircle(m(s.x, s.y), static_cast<float>(s.w / 2) * px, Color::white().withAlpha(0.10f));
    dc.fillCircle(m(s.x, s.y), 0.1f * px, Color::white().withAlpha(0.6f));
  } else if (type == "peg") {
    dc.fillCircle(m(s.x, s.y), static_cast<float>(s.w / 2) * px, kObstacleColor);
  } else if (type == "bar" || type == "table") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, type == "bar" ? kObstacleColor : kWallColor);
    if (type == "table") {
      // The leg runs from the table's centre down to the floor; the floor has the larger pixel y,
      // which makes the height positive.
      const glm::vec2 top = m(s.x, s.y), floor = m(s.x, kFieldBottom);
      dc.fillRect({top.x - 0.08f * px, top.y, 0.16f * px, floor.y - top.y}, kWallColor.withAlpha(0.7f));
    }
  } else if (type == "spinner") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, kAccentColor);
    // The faint disc has the bar's width as its diameter and shows the room it takes when it
    // turns.
    dc.fillCircle(m(s.x, s.y), static_cast<float>(s.w / 2) * px, kAccentColor.withAlpha(0.08f));
    dc.fillCircle(m(s.x, s.y), 0.12f * px, Color::hex(0x2b2118));
  } else if (type == "slider") {
    // The block is drawn at its starting place, and the rail covers its whole reach: from −1 to 1
    // with width 1 gives a rail from −1.5 to 1.5.
    const double from = num(p, "from", 0), to = num(p, "to", 0), w = num(p, "width", 1);
    const glm::vec2 a = m(std::min(from, to) - w / 2, s.y), b = m(std::max(from, to) + w / 2, s.y);
    dc.fillRect({a.x, a.y - 0.02f * px, b.x - a.x, 0.04f * px}, kAccentColor.withAlpha(0.4f));
    turnedBox(dc, m, from, s.y, 0, 0, 0, w, s.h, kAccentColor);
  } else if (type == "lava") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, kLavaColor);
  } else if (type == "lid") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, Color::hex(0xbfe6ff, 0.8f));
  } else if (type == "vase") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, Color::hex(0xc9a7ff, 0.75f));
  } else if (type == "freezeZone") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, Color::hex(0x7fd3ff, 0.55f));
  } else if (type == "fillLine") {
    turnedBox(dc, m, s.x, s.y, 0, 0, 0, s.w, s.h, Color::hex(0xff3b3b, 0.25f));
  } else if (type == "tip" || type == "text") {
    const glm::vec2 c = m(s.x, s.y);
    const float w = static_cast<float>(s.w) * px, h = static_cast<float>(s.h) * px;
    // The letter size is derived from the shape's height, and the box gets one world unit more on
    // each side, so a line slightly wider than its shape still has room.
    text(dc, str(p, "text"), static_cast<float>(s.h / 1.3) * px,
         type == "tip" ? Color::hex(0xc8cde0) : Color::white(), {c.x - w / 2 - px, c.y - h / 2, w + 2 * px, h});
  } else {
    // Badges end up here, and so does a type not named above, which is then labelled as help.
    const glm::vec2 c = m(s.x, s.y);
    const float w = static_cast<float>(s.w) * px, h = static_cast<float>(s.h) * px;
    dc.fillRoundedRect({c.x - w / 2, c.y - h / 2, w, h}, h / 2, Color::hex(0x3c4668));
    // to_string writes six decimals, so 1.5 comes out as "1.500000" and is cut to "1.50".
    const std::string label = type == "growthLimit" ? "size \u2264 " + std::to_string(num(p, "maxScale", 1)).substr(0, 4)
                                                    : "help: " + str(p, "kind");
    text(dc, label, h * 0.6f, Color::hex(0xe8ecf5), {c.x - w / 2, c.y - h / 2, w, h});
  }
}

// Builds the scene in which a level is played. `scene` is written only on success; on failure
// `error` comes from the builder.
bool BuildPlayScene(const Json& document, const std::string& returnScene, nlohmann::json& scene, std::string& error) {
  BuiltLevel built;
  if (!BuildLevel(document, kPlayerLevelNumber, built, error)) return false;
  // The level's own loader gets `returnScene` as its menu, so leaving a test leads back to the
  // editor instead of the main menu.
  for (auto& o : built.scene["objects"])
    if (o.value("id", "") == "systems") o["overrides"]["SceneLoader"]["menuSceneName"] = returnScene;
  // Going through text yields a plain nlohmann::json, the type the scene source takes, whose
  // object keys are sorted.
  scene = nlohmann::json::parse(built.scene.dump());
  return true;
}

// --- LevelEditor ---

namespace {
// Moves a level from the store into the form `current_` holds; an empty optional becomes nullptr,
// which callers test for a refused write.
std::unique_ptr<StoredLevel> own(std::optional<StoredLevel> level) {
  return level ? std::make_unique<StoredLevel>(std::move(*level)) : nullptr;
}
}  // namespace

// A model exists from the start, so the methods here use `model_` without a null test even before
// a level is open.
LevelEditor::LevelEditor() : model_(std::make_unique<EditorModel>()) {}
LevelEditor::~LevelEditor() = default;

// 0 stands for none, and is also the id of a level made without a store.
int LevelEditor::OpenLevelId() const { return current_ ? current_->id : 0; }

// Finds the loader and the store, then picks up where the player left off. The store must be made
// first, since it remembers the open level.
void LevelEditor::start() {
  loader_ = scene().find<SceneLoader>();
  if (!loader_) engine::Log::warning("LevelEditor on '" + gameObject().name() + "': the scene has no SceneLoader");
  if (auto* saves = engine().get<engine::SaveStore>()) store_ = std::make_unique<LevelStore>(*saves);
  else engine::Log::warning("LevelEditor on '" + gameObject().name() + "': no SaveStore; levels made now are not kept");
  if (snapLabel) snapLabel->text = model_->snap ? "Grid on" : "Grid off";
  // The sign tells the kinds apart: 5 is the player's level 5, −5 the game's level 5 and 0 none. A
  // stored level that no longer loads leads to the list of levels.
  const int open = store_ ? store_->openLevel() : 0;
  std::optional<StoredLevel> level;
  if (open > 0) level = store_->load(open);
  if (open < 0) OpenGameLevel(-open);
  else if (level) openStored(std::move(*level));
  else ShowMyLevels();
}

// The frame's work: the setting line is refreshed, a replay moves on by one frame and a proving
// job gets one slice of time.
void LevelEditor::update() {
  if (settingLabel) {
    const std::string line = model_->settingLine();
    // The label is rebuilt from the model here, so methods that change the selection or the
    // setting need not touch it.
    settingLabel->text = !line.empty() ? line : model_->selected() >= 0 ? "nothing to set" : "select a piece";
  }
  if (replay_ && !replayOver_) {
    // Once over, the replay is no longer advanced but is kept, so its last frame stays in view.
    replayOver_ = replay_->advance();
    char line[96];
    // Each of the three formats takes exactly one number, the time passed below; a new one must do
    // the same.
    std::snprintf(line, sizeof line, replayOver_ ? (replay_->won() ? "Won after %.1f s" : "Not won: %.1f s played") : "Its proof, played: %.1f s",
                  replay_->time());
    if (proveText) proveText->text = line;
  }
  if (!task_) return;
  // The job runs inside the frame, so a larger slice finishes sooner but makes the editor less
  // smooth.
  const bool done = task_->step(proveSliceSeconds);
  if (proveBar) {
    // The bar's right anchor is its fill: progress 0.25 ends it at a quarter of its parent's
    // width.
    proveBar->anchorMax.x = static_cast<float>(std::clamp(task_->progress(), 0.0, 1.0));
  }
  if (proveText) proveText->text = task_->summary() + "\u2026 " + percent(task_->progress());
  // This comes last because finishProve() empties `task_`, which the lines above still read, and
  // replaces the progress text with the result.
  if (done) finishProve();
}

// Puts a document into a fresh model, whose undo lists start empty; openStored() fills them
// afterwards. The old model is destroyed here, so no reference to it may be kept across the call.
void LevelEditor::show(const Json& document, bool readOnly) {
  const bool snap = model_->snap;  // the grid is the player's choice, not the level's
  model_ = std::make_unique<EditorModel>(document);
  model_->snap = snap;
  readOnly_ = readOnly;
  if (editCopyButton) editCopyButton->setActive(readOnly);
  if (myLevelsWindow) myLevelsWindow->setActive(false);
  refreshTitle();
}

void LevelEditor::refreshTitle() {
  if (!title) return;
  // A read-only level is named by its number, as there is no stored level to take a name from.
  std::string name = readOnly_ ? "Level " + std::to_string(gameLevel_) + " (read-only)" : current_ ? current_->name : "";
  title->text = name + "\n" + stateOf(model_->document());
}

void LevelEditor::Say(const std::string& line) {
  if (status) status->text = line;
  engine::Log::info("Editor: " + line);
}

// The gate before each button that changes the document; it also tells the player why nothing
// happens. The read-only test stands before the one for `current_`, since a game's level has no
// `current_` either and would get the wrong message.
bool LevelEditor::editable() {
  if (task_) {
    Say("Proving: cancel it to edit");
    return false;
  }
  if (readOnly_) {
    Say("One of the game's levels: tap \"Edit a copy\" to change it");
    return false;
  }
  if (!current_) {
    Say("Open a level or make a new one first");
    return false;
  }
  return true;
}

// Closes an edit the model has already made. Without a store or a stored level it only reports.
// When the save fails, the edit stays in the model and the next commit that succeeds writes it
// too, since the whole session is saved each time.
void LevelEditor::Committed(const std::string& what) {
  if (current_ && store_) {
    TakeSession(*model_, *current_);
    if (!store_->save(*current_)) {
      Say("Could not save the level: the data folder cannot be written");
      return;
    }
  }
  Say(what);
  // The title is renewed because an edit can drop the proof, which changes the state shown in it.
  refreshTitle();
}

// Finds the default place by putting the piece alone into a small document and asking for its
// shape, so no second table of places is needed.
void LevelEditor::AddPiece(const std::string& paletteName) {
  const PaletteEntry* e = FindPaletteEntry(paletteName);
  if (!e) return Say("No piece named " + paletteName);
  // A tap puts the piece at its own default place (on this level's cup line).
  Json one{{"cupTop", num(model_->document(), "cupTop", kDefaultCupTop)}, {"pieces", Json::array({e->piece})}};
  const PieceShape s = ShapeOf(one, 0);
  // `exact` skips the grid, which could otherwise pull the piece off its default place.
  AddPieceAt(paletteName, s.x, s.y, true);
}

// Adds a piece for taps and drops alike. The model may still refuse it, for instance when the
// level is full, and then gives the line to show.
void LevelEditor::AddPieceAt(const std::string& paletteName, double x, double y, bool exact) {
  const PaletteEntry* e = FindPaletteEntry(paletteName);
  if (!e) return Say("No piece named " + paletteName);
  if (!editable()) return;
  if (model_->add(*e, x, y, exact)) Committed(e->label + " added");
  else Say(model_->lastError());
}

// An undo is saved like any edit: the shortened undo list and the longer redo list go into the
// record, so both survive a restart.
void LevelEditor::Undo() {
  if (!editable()) return;
  if (model_->undo()) Committed("Undone");
  else Say("Nothing to undo");
}
void LevelEditor::Redo() {
  if (!editable()) return;
  if (model_->redo()) Committed("Redone");
  else Say("Nothing to redo");
}
void LevelEditor::Delete() {
  if (!editable()) return;
  if (model_->deleteSelected()) Committed("Deleted");
  else Say(model_->lastError());
}
void LevelEditor::Duplicate() {
  if (!editable()) return;
  if (model_->duplicateSelected()) Committed("Duplicated");
  else Say(model_->lastError());
}
// Needs no editable(): the grid is a choice of the player's, not part of the document, so nothing
// is saved.
void LevelEditor::ToggleSnap() {
  model_->snap = !model_->snap;
  if (snapLabel) snapLabel->text = model_->snap ? "Grid on" : "Grid off";
  Say(model_->snap ? "Snapping to the grid" : "Placing freely");
}
void LevelEditor::TurnLeft() {
  if (!editable()) return;
  // A positive angle turns counter-clockwise, one step of 5 degrees. When nothing changed, an
  // empty error means the piece is at its limit, while a filled one says why the turn was refused.
  if (model_->rotateSelected(kAngleStep)) Committed("Turned");
  else Say(model_->lastError().empty() ? "It turns no further" : model_->lastError());
}
void LevelEditor::TurnRight() {
  if (!editable()) return;
  if (model_->rotateSelected(-kAngleStep)) Committed("Turned");
  else Say(model_->lastError().empty() ? "It turns no further" : model_->lastError());
}
void LevelEditor::Grow() {
  if (!editable()) return;
  // Shrink() uses 1 / 1.15, so the two factors cancel: a size of 1 goes to 1.15 and back to 1
  // unless a limit steps in.
  if (model_->resizeSelected(1.15)) Committed("Bigger");
  else Say(model_->lastError().empty() ? "It is as big as it gets" : model_->lastError());
}
void LevelEditor::Shrink() {
  if (!editable()) return;
  if (model_->resizeSelected(1 / 1.15)) Committed("Smaller");
  else Say(model_->lastError().empty() ? "It is as small as it gets" : model_->lastError());
}

void LevelEditor::SettingDown() {
  if (!editable()) return;
  // The line is read after the change, so the message shows the new value.
  if (model_->adjustSetting(-1)) Committed(model_->settingLine());
  else Say(model_->lastError().empty() ? "As low as it goes" : model_->lastError());
}
void LevelEditor::SettingUp() {
  if (!editable()) return;
  if (model_->adjustSetting(1)) Committed(model_->settingLine());
  else Say(model_->lastError().empty() ? "As high as it goes" : model_->lastError());
}
// Only changes which setting the buttons act on, so it also works on a read-only level; with one
// setting or none there is nothing to go on to.
void LevelEditor::NextSetting() {
  if (model_->settingCount() > 1) model_->nextSetting();
}

// Plays the open level, the game's own included. Whatever can fail is tried before the scene is
// left, so a refusal leaves the player in the editor with the reason.
void LevelEditor::Test() {
  if (task_) return Say("Proving: cancel it first");
  nlohmann::json play;
  std::string error;
  if (!ValidateLevelDocument(model_->document(), error)) return Say("Cannot play it: " + error);
  // The editor's own scene name is passed as the way back; start() then reopens the level
  // remembered in the store.
  if (!BuildPlayScene(model_->document(), scene().name(), play, error)) return Say("Cannot play it: " + error);
  auto* files = dynamic_cast<engine::SceneFileSource*>(engine().sceneSource());
  // Only a scene source that works with files can take a scene made at run time; with another kind
  // the cast gives null.
  if (!files || !files->putScene(kTestSceneName, std::move(play))) return Say("Cannot play a level made here in this build");
  // Saves the session before the scene, and the model with it, goes away.
  if (current_) Committed("Testing");
  if (!loader_) return Say("Cannot leave the editor: no SceneLoader");
  // The name must be set before loading starts, as it tells the loader where to go.
  loader_->nextSceneName = kTestSceneName;
  loader_->StartSceneLoading();
}

// Starts the job and returns at once; update() does the work and finishProve() takes the result.
// While `task_` is set, editable() refuses changes, so the document stays the one being proven.
void LevelEditor::Prove() {
  if (task_) return;
  const auto* services = engine().get<EditorServices>();
  if (!services || !services->prove) return Say("Proving is not part of this build yet");
  std::string error;
  if (!ValidateLevelDocument(model_->document(), error)) return Say("Cannot prove it: " + error);
  task_ = services->prove(model_->document(), error);
  if (!task_) return Say("Cannot prove it: " + error);
  if (proveWindow) proveWindow->setActive(true);
  if (proveBar) proveBar->anchorMax.x = 0;
  Say("Proving\u2026");
}

void LevelEditor::CancelProve() {
  // Only asks the job to stop. `task_` stays set, and editing stays closed, until a later step
  // reports the end or CloseProve() finishes it.
  if (task_) task_->cancel();
}

void LevelEditor::finishProve() {
  // Taking the job out first ends the proving state for the rest of the editor, while the local
  // pointer keeps it alive for the reads below.
  std::unique_ptr<ProveTask> task = std::move(task_);
  if (proveText) proveText->text = task->summary();
  if (!task->won()) return Say("Not proven: " + task->summary());
  // A game's level can be proven to see the result, but the proof is not kept, as there is no
  // record to hold it.
  if (readOnly_) return Say("Proven (the game's own level is not changed)");
  // Setting the proof is not an undo step, so Committed() is what gets it into the record. An
  // imported proof that has won its check arrives here too.
  model_->setProof(task->proof());
  Committed("Proven: it can be shared");
}

void LevelEditor::CloseProve() {
  // With the window closing, the job is ended here instead of waiting for the next update(), so
  // editing is open again at once.
  CancelProve();
  if (task_) finishProve();
  replay_.reset();
  if (replayView) replayView->setActive(false);
  if (proveWindow) proveWindow->setActive(false);
}

// Shows the proof of the open level in the editor's own view. It needs a proof in the document and
// no job running, as both use the same window and text.
void LevelEditor::Watch() {
  if (task_) return Say("Proving: wait for it or cancel it");
  if (!IsProven(model_->document())) return Say("Prove the level first: there is no proof to watch");
  const auto* services = engine().get<EditorServices>();
  if (!services || !services->replay) return Say("Replays are not part of this build yet");
  std::string error;
  replay_ = services->replay(model_->document(), error);
  // Without this reset, update() would take a second replay for finished and never advance it.
  replayOver_ = false;
  if (!replay_) return Say("Cannot play its proof: " + error);
  if (proveWindow) proveWindow->setActive(true);
  if (proveBar) proveBar->anchorMax.x = 1;
  if (replayView) replayView->setActive(true);
  Say("Playing its proof");
}

void LevelEditor::Export() {
  if (!IsProven(model_->document()))
    return Say("Prove the level first: only a level shown to be winnable can be shared");
  std::string code, error;
  if (!EncodeLevelCode(model_->document(), code, error)) return Say("No code: " + error);
  // Lines of 24 characters are for the window only; the clipboard below gets the code in one
  // piece.
  if (codeText) codeText->text = wrapped(code, 24);
  if (codeWindow) codeWindow->setActive(true);
  engine::setClipboardText(code);
  engine::Log::info("Editor: level code " + code);
  Say("Code copied (" + std::to_string(code.size()) + " characters)");
}

void LevelEditor::CloseCode() {
  if (codeWindow) codeWindow->setActive(false);
}

void LevelEditor::BackToMenu() {
  if (task_) task_->cancel();
  if (loader_) loader_->LoadMainMenu();
}

void LevelEditor::ShowMyLevels() {
  if (myLevelsWindow) myLevelsWindow->setActive(true);
  // The lists are rebuilt at each opening, so new names, proofs and deletions show up.
  fillLists();
}

void LevelEditor::HideMyLevels() {
  // After a delete or on a first start no level is open; closing the window then makes one, and
  // show() hides the window.
  if (!current_ && !readOnly_) return NewLevel();  // the editor always has a level open
  if (myLevelsWindow) myLevelsWindow->setActive(false);
}

// Empties both lists and fills them again. Each part does nothing when its parent or template is
// not set in the scene.
void LevelEditor::fillLists() {
  auto clear = [&](engine::SceneObject* parent) {
    if (!parent) return;
    for (engine::SceneObject* child : parent->transform().children()) engine().destroy(*child);
  };
  // One of `id` and `game` is 0 in each row; EditorLevelRow::OnClick() decides by them what to
  // open.
  auto row = [&](engine::SceneObject* parent, const engine::TemplateRef& t, const std::string& label, int id, int game) {
    if (!parent || !t) return;
    engine::SceneObject* o = engine().instantiate(t.name, parent);
    if (!o) return;
    if (auto* r = o->getComponent<EditorLevelRow>()) {
      r->levelId = id;
      r->gameLevel = game;
    }
    if (auto* t2 = o->getComponentInChildren<engine::Text>()) t2->text = label;
  };
  clear(levelList.get());
  clear(gameLevelList.get());
  if (store_) {
    std::vector<int> ids = store_->ids();
    // The newest first, in pages of the window's list.
    std::reverse(ids.begin(), ids.end());
    // Each level is loaded for its name and state, so a record that cannot be read gets no row.
    for (int id : ids)
      if (auto level = store_->load(id)) row(levelList.get(), rowTemplate, level->name + "   " + stateOf(level->document), id, 0);
  }
  const LevelsData* data = LevelsData::Instance();
  const int count = data ? data->levelsNumber : 0;
  // Shows at most 60 of the game's levels, and none when the level data is not there.
  for (int n = 1; n <= count && n <= 60; ++n) row(gameLevelList.get(), gameRowTemplate, std::to_string(n), 0, n);
}

// Makes a level and opens it. With a store it is committed before it is shown; without one it
// lives in memory only.
void LevelEditor::NewLevel() {
  if (task_) return Say("Proving: cancel it first");
  // The level gets id 0 but still counts as open, so editable() lets the player work on it, while
  // Committed() skips the save.
  if (!store_) {
    current_ = std::make_unique<StoredLevel>();
    current_->name = "My level";
    current_->document = EditorModel::NewLevelDocument();
  } else {
    current_ = own(store_->create(EditorModel::NewLevelDocument(), ""));
    if (!current_) return Say("Could not make a level: the data folder cannot be written");
    store_->setOpenLevel(current_->id);
  }
  gameLevel_ = 0;
  show(current_->document, false);
  Say("A new level: drag pieces in from the right");
}

// Reads a code from the clipboard and opens its level as a new one of the player's. The level is
// stored and usable even when its proof turns out not to hold.
void LevelEditor::Import() {
  if (task_) return Say("Proving: cancel it first");
  const std::string code = engine::clipboardText();
  if (code.empty()) return Say("Copy a level's code first, then Import");
  Json doc;
  std::string error;
  if (!DecodeLevelCode(code, doc, error)) return Say("Not a level code: " + error);
  // A proof from elsewhere is not taken on trust: its script is played here, and the level is
  // marked proven only if that wins.
  const Json withProof = doc;
  doc.erase("proof");
  if (store_) {
    current_ = own(store_->create(doc, "Imported level"));
    if (!current_) return Say("Could not make a level: the data folder cannot be written");
    store_->setOpenLevel(current_->id);
  } else {
    // The values follow the order of StoredLevel's fields: id, name, document, undo, redo,
    // selection and origin.
    current_ = std::make_unique<StoredLevel>(StoredLevel{0, "Imported level", doc, {}, {}, -1, 0});
  }
  gameLevel_ = 0;
  show(doc, false);
  const auto* services = engine().get<EditorServices>();
  if (!IsProven(withProof) || !services || !services->check) return Say("Imported: prove it to share it");
  // The job gets the copy that still has its proof, while the editor shows the one without.
  // Editing is closed until it ends, so a proof that wins still fits the level shown.
  task_ = services->check(withProof, error);
  if (!task_) return Say("Imported; its proof cannot be used (" + error + "): prove it to share it");
  if (proveWindow) proveWindow->setActive(true);
  if (proveBar) proveBar->anchorMax.x = 0;
  Say("Imported: playing its proof");
}

void LevelEditor::DeleteLevel() {
  if (task_ || !current_ || !store_) return;
  store_->remove(current_->id);
  // Only after the removal, which reads the id. The model still holds the old document, but with
  // `current_` empty editable() refuses to change it.
  current_.reset();
  ShowMyLevels();
  Say("Level deleted");
}

void LevelEditor::OpenLevel(int id) {
  if (task_ || !store_) return;
  auto level = store_->load(id);
  if (!level) return Say("That level is gone");
  openStored(std::move(*level));
}

// Makes a stored level the open one, with its history. It needs `store_`: both callers got the
// level from there.
void LevelEditor::openStored(StoredLevel level) {
  current_ = std::make_unique<StoredLevel>(std::move(level));
  gameLevel_ = 0;
  show(current_->document, false);
  // Must follow show(), which puts a new model with empty lists in place.
  model_->restoreHistory(current_->undo, current_->redo, current_->selected);
  store_->setOpenLevel(current_->id);
  Say("Editing " + current_->name);
}

// Opens one of the game's levels for viewing, read straight from its file in the assets folder.
// Until the file has proved readable nothing is changed, so a failure leaves the open level as it
// was.
void LevelEditor::OpenGameLevel(int number) {
  if (task_) return;
  const auto* files = dynamic_cast<const engine::SceneFileSource*>(engine().sceneSource());
  std::string textOf, why;
  const auto path = files ? files->assetsDir() / "levels" / ("Level" + std::to_string(number) + ".json")
                          : std::filesystem::path();
  Json doc;
  // The tests run in order: the text is read before it is parsed. Text that is not JSON is
  // reported without a reason, since `why` comes from the reading alone.
  if (!files || !engine::readTextFile(path, textOf, why) || (doc = Json::parse(textOf, nullptr, false)).is_discarded() ||
      !doc.is_object())
    return Say("Level " + std::to_string(number) + " cannot be read" + (why.empty() ? "" : ": " + why));
  // The key belongs to the file, not to the level, and would otherwise be carried into a copy.
  doc.erase("$schema");
  // With no stored level set, Committed() has nothing to write, so the player's last level is not
  // overwritten with this one.
  current_.reset();
  gameLevel_ = number;
  show(doc, true);
  // The minus sign marks a game's level; start() turns it back.
  if (store_) store_->setOpenLevel(-number);
  Say("Level " + std::to_string(number) + ": look around, or \"Edit a copy\"");
}

// Turns the game's level on show into one of the player's own, with an empty history and without
// the proof.
void LevelEditor::EditCopy() {
  if (!readOnly_ || task_) return;
  Json doc = model_->document();
  doc.erase("proof");
  const std::string name = "Copy of level " + std::to_string(gameLevel_);
  if (store_) {
    // The number is kept as the copy's origin, so `gameLevel_` may be cleared only after this.
    current_ = own(store_->create(doc, name, gameLevel_));
    if (!current_) return Say("Could not make a level: the data folder cannot be written");
    store_->setOpenLevel(current_->id);
  } else {
    current_ = std::make_unique<StoredLevel>(StoredLevel{0, name, doc, {}, {}, -1, gameLevel_});
  }
  gameLevel_ = 0;
  show(doc, false);
  Say("Your copy: change what you like");
}

// --- EditorField ---

LevelEditor* EditorField::editor() {
  // Looked up on first use and kept, so a drag does not search the scene at each move.
  if (!editor_) editor_ = scene().find<LevelEditor>();
  return editor_.get();
}

// The inverse of the mapping in draw(). In a field of 540 × 960 at (0, 0), the middle (270, 480)
// gives (0, 0.75), the view's centre. Width and height are scaled apart here but by height alone
// in draw(), so the field must keep the view's 1080 to 1920 shape for both to agree.
glm::dvec2 EditorField::toWorld(glm::vec2 pixel) const {
  const engine::RectTransform* rt = rectTransform();
  if (!rt) return {0, 0};
  const PixelRect r = rt->pixelRect();
  // A field not laid out yet has no size; this avoids dividing by zero.
  if (r.w <= 0 || r.h <= 0) return {0, 0};
  return {-kViewHalfWidth + (pixel.x - r.x) / r.w * kViewWidth, kViewTop - (pixel.y - r.y) / r.h * kViewHeight};
}

bool EditorField::holds(glm::vec2 pixel) const {
  const engine::RectTransform* rt = rectTransform();
  return rt && rt->pixelRect().contains(pixel);
}

// Decides what a press starts. The selected piece's handles are tried before the pieces, because
// they may lie over a neighbour that would otherwise take the press.
void EditorField::onPointerDown(const engine::PointerEvent& e) {
  LevelEditor* ed = editor();
  mode_ = Mode::None;
  if (!ed) return;
  EditorModel& model = ed->model();
  const glm::dvec2 w = toWorld(e.position);
  const int sel = model.selected();
  const bool canEdit = !ed->readOnly() && !ed->Proving();
  if (sel >= 0 && canEdit) {
    const PieceShape s = ShapeOf(model.document(), static_cast<size_t>(sel));
    // The reach is 0.39 units, a little more than the 0.3 drawn, to suit a finger. Where both
    // handles are in reach, resizing wins.
    if (s.resizes && glm::distance(w, resizeHandle(s)) <= kHandleRadius * 1.3) mode_ = Mode::Resize;
    else if (s.rotates && glm::distance(w, rotateHandle(s)) <= kHandleRadius * 1.3) mode_ = Mode::Rotate;
    if (mode_ != Mode::None) {
      model.beginGesture();
      return;
    }
  }
  const int hit = model.pieceAt(w.x, w.y);
  // Selecting works on a read-only level and during proving too, since it changes nothing in the
  // document; a press on empty ground passes −1.
  model.select(hit);
  if (hit < 0 || !canEdit) return;
  const PieceShape s = ShapeOf(model.document(), static_cast<size_t>(hit));
  // A piece fixed on both axes can be selected but not dragged.
  if (!s.movesX && !s.movesY) return;
  // Keeps the offset from the centre so the piece does not jump to the finger: pressed at x 1.2
  // with the centre at 1, the offset is 0.2, and a drag to 1.7 puts the centre at 1.5.
  grab_ = w - glm::dvec2(s.x, s.y);
  mode_ = Mode::Move;
  model.beginGesture();
}

// Changes the model live without saving; the one commit comes in onPointerUp().
void EditorField::onDrag(const engine::PointerEvent& e) {
  LevelEditor* ed = editor();
  if (!ed || mode_ == Mode::None) return;
  const glm::dvec2 w = toWorld(e.position);
  EditorModel& model = ed->model();
  if (mode_ == Mode::Move) model.moveSelectedTo(w.x - grab_.x, w.y - grab_.y);
  else if (mode_ == Mode::Resize) model.resizeSelectedTo(w.x, w.y);
  else model.rotateSelectedTowards(w.x, w.y);
}

void EditorField::onPointerUp(const engine::PointerEvent&) {
  LevelEditor* ed = editor();
  const Mode mode = mode_;
  // Cleared before any return, so a stray drag event after the release moves nothing.
  mode_ = Mode::None;
  if (!ed || !ed->model().inGesture()) return;
  // A tap that only selects leaves the document as it was, so it adds no undo step and is not
  // saved.
  if (ed->model().endGesture())
    ed->Committed(mode == Mode::Move ? "Moved" : mode == Mode::Resize ? "Resized" : "Turned");
}

// Draws from back to front: ground, grid, floor, bar and walls, then the pieces, the selection
// with its handles and last the piece coming from the palette.
void EditorField::draw(DrawContext& dc, const engine::UIDrawArgs& args) const {
  const PixelRect r = args.rect;
  // The height sets the scale for both axes: 920 pixels over 11.5 units are 80 pixels a unit.
  const float ppu = r.h / static_cast<float>(kViewHeight);
  // World (0, 0) lies kViewCenterY under the view's middle.
  const Mapping m{{r.x + r.w / 2, r.y + r.h / 2 + static_cast<float>(kViewCenterY) * ppu}, ppu};
  const Color tint = drawColor();
  // Pieces reaching past the view (the fill line runs under the side walls) stay on the field.
  dc.pushClip(r);
  // Takes the clip off on every way out, the early return without an editor included.
  struct Unclip {
    DrawContext& dc;
    ~Unclip() { dc.popClip(); }
  } unclip{dc};
  dc.fillRect(r, Color::hex(0x1b2030).withAlpha(tint.a));
  // Searched for here because draw() is const and cannot fill the pointer that editor() keeps.
  LevelEditor* editorNow = scene().find<LevelEditor>();
  const bool snap = editorNow && editorNow->model().snap;
  // The grid, each half unit, while snapping is on.
  if (snap)
    for (double g = -5.0; g <= 5.0; g += 0.5) {
      const glm::vec2 a = m(g, 0), b = m(0, g);
      // Upright lines stop at the walls. The lines are half a unit apart and the snapping step is
      // a quarter, so pieces also snap midway between two lines.
      if (g >= kFieldLeft && g <= kFieldRight) dc.fillRect({a.x, r.y, 1, r.h}, Color::white().withAlpha(0.05f));
      dc.fillRect({r.x, b.y, r.w, 1}, Color::white().withAlpha(0.05f));
    }
  // The floor, and the top bar's strip where no piece may go.
  const glm::vec2 floorTop = m(0, kFieldBottom), barBottom = m(0, kFieldTop);
  dc.fillRect({r.x, floorTop.y, r.w, r.y + r.h - floorTop.y}, Color::hex(0x2a3148));
  dc.fillRect({r.x, r.y, r.w, barBottom.y - r.y}, Color::hex(0x4a2a3a, 0.7f));
  // The side walls, just outside the field.
  const float wallL = m(kFieldLeft, 0).x, wallR = m(kFieldRight, 0).x;
  dc.fillRect({r.x, barBottom.y, wallL - r.x, floorTop.y - barBottom.y}, Color::hex(0x2a3148));
  dc.fillRect({wallR, barBottom.y, r.x + r.w - wallR, floorTop.y - barBottom.y}, Color::hex(0x2a3148));
  text(dc, "top bar: no pieces here", 0.28f * ppu, Color::hex(0xe8ecf5, 0.6f), {r.x, r.y, r.w, barBottom.y - r.y});
  // The field's bounds.
  const Color edge = kSelectColor.withAlpha(0.35f);
  // Two pixels thick and shifted up by one, so the line is centred on the bound itself.
  dc.fillRect({r.x, barBottom.y - 1, r.w, 2}, edge);
  dc.fillRect({r.x, floorTop.y - 1, r.w, 2}, edge);
  dc.fillRect({wallL - 1, barBottom.y, 2, floorTop.y - barBottom.y}, edge);
  dc.fillRect({wallR - 1, barBottom.y, 2, floorTop.y - barBottom.y}, edge);
  if (!editorNow) return;
  const EditorModel& model = editorNow->model();
  const Json& doc = model.document();
  // The cup line.
  const glm::vec2 cupLine = m(0, num(doc, "cupTop", kDefaultCupTop));
  // Dashes of 0.15 units at every 0.3, so dash and gap are equally long.
  for (float x = r.x; x < r.x + r.w; x += 0.3f * ppu) dc.fillRect({x, cupLine.y, 0.15f * ppu, 1}, Color::white().withAlpha(0.12f));
  // List order is drawing order: a later piece covers an earlier one.
  for (size_t i = 0; i < model.pieceCount(); ++i) DrawPiece(dc, doc, i, m.origin, ppu);
  if (model.selected() >= 0) {
    const PieceShape s = ShapeOf(doc, static_cast<size_t>(model.selected()));
    // The frame stands 0.06 off the piece, and a very flat piece counts as 0.1 high, which keeps
    // the frame at least 0.22 tall and visible.
    const double pad = 0.06, w = s.w + 2 * pad, h = std::max(s.h, 0.1) + 2 * pad, t = 0.035;
    turnedBox(dc, m, s.x, s.y, s.angle, 0, h / 2, w, t, kSelectColor);
    turnedBox(dc, m, s.x, s.y, s.angle, 0, -h / 2, w, t, kSelectColor);
    turnedBox(dc, m, s.x, s.y, s.angle, -w / 2, 0, t, h, kSelectColor);
    turnedBox(dc, m, s.x, s.y, s.angle, w / 2, 0, t, h, kSelectColor);
    // Hidden on a read-only level, where onPointerDown() would not take them either.
    if (!editorNow->readOnly()) {
      const float hr = static_cast<float>(kHandleRadius) * ppu;
      if (s.resizes) {
        const glm::dvec2 h1 = resizeHandle(s);
        dc.fillCircle(m(h1.x, h1.y), hr, kSelectColor.withAlpha(0.9f));
        text(dc, "\u2194", hr * 1.2f, Color::hex(0x1b2030), {m(h1.x, h1.y).x - hr, m(h1.x, h1.y).y - hr, 2 * hr, 2 * hr}, true);
      }
      if (s.rotates) {
        const glm::dvec2 h2 = rotateHandle(s);
        const glm::dvec2 top = turned(s, 0, s.h / 2);
        const glm::vec2 a = m(top.x, top.y), b = m(h2.x, h2.y);
        dc.fillRect({std::min(a.x, b.x) - 1, std::min(a.y, b.y), 2 + std::fabs(a.x - b.x), std::fabs(a.y - b.y)}, kSelectColor.withAlpha(0.6f));
        dc.fillCircle(b, hr, Color::hex(0xffd36f, 0.95f));
        text(dc, "\u21bb", hr * 1.2f, Color::hex(0x1b2030), {b.x - hr, b.y - hr, 2 * hr, 2 * hr}, true);
      }
    }
  }
  // A piece being dragged in from the palette, under the finger.
  if (editorNow->paletteDrag && holds(editorNow->paletteDrag->second)) {
    if (const PaletteEntry* e = FindPaletteEntry(editorNow->paletteDrag->first)) {
      // The ghost lives in a document of its own, so the level is not touched until the piece is
      // dropped.
      Json ghost{{"pieces", Json::array({e->piece})}};
      const glm::dvec2 w = toWorld(editorNow->paletteDrag->second);
      const PieceShape s = ShapeOf(ghost, 0);
      // Shifting the origin by the way from the piece's default centre to the finger draws it
      // there: a centre at x 1 and a finger at 3 move the origin 2 units right. The y part is
      // negated because pixels count downwards.
      const glm::vec2 origin = m.origin + glm::vec2(static_cast<float>(w.x - s.x) * ppu, -static_cast<float>(w.y - s.y) * ppu);
      DrawPiece(dc, ghost, 0, origin, ppu);
    }
  }
}

// --- EditorPaletteItem ---

void EditorPaletteItem::draw(DrawContext& dc, const engine::UIDrawArgs& args) const {
  const PixelRect r = args.rect;
  dc.fillRoundedRect(r, 18 * args.scale, Color::hex(0x2c3450).withAlpha(drawColor().a));
  const PaletteEntry* e = FindPaletteEntry(piece);
  if (!e) return;
  Json doc{{"pieces", Json::array({e->piece})}};
  const PieceShape s = ShapeOf(doc, 0);
  const float boxW = r.w * 0.8f, boxH = r.h * 0.5f;
  const std::string type = str(e->piece, "type");
  // These kinds have no picture that would be readable at button size, so they get a sign instead.
  if (type != "growthLimit" && type != "help" && type != "tip" && type != "text") {
    // Thin pieces count as at least 0.3 units, which limits the enlargement and rules out a
    // division by zero.
    const double sw = std::max(s.w, 0.3), sh = std::max(s.h, 0.3);
    // The smaller scale fits both ways: a piece of 2 × 0.5 in a box of 100 × 60 pixels allows 50
    // and 120, so 50 is used.
    const float ppu = std::min(boxW / static_cast<float>(sw), boxH / static_cast<float>(sh));
    const glm::vec2 centre{r.x + r.w / 2, r.y + r.h * 0.36f};
    // The origin is moved back by the piece's own place, so its centre falls on the button's
    // picture area wherever the piece stands by default.
    DrawPiece(dc, doc, 0, centre - glm::vec2(static_cast<float>(s.x) * ppu, -static_cast<float>(s.y) * ppu), ppu);
  } else {
    text(dc, type == "growthLimit" ? "\u2264" : type == "help" ? "?" : "Aa", r.h * 0.3f, Color::hex(0xe8ecf5),
         {r.x, r.y + r.h * 0.1f, r.w, r.h * 0.5f}, true);
  }
  text(dc, e->label, 22 * args.scale, Color::hex(0xc8cde0), {r.x, r.y + r.h * 0.66f, r.w, r.h * 0.3f});
}

// `dragged_` tells a tap from a drag; it is cleared at each press, so an earlier drag does not
// count.
void EditorPaletteItem::onPointerDown(const engine::PointerEvent&) { dragged_ = false; }

void EditorPaletteItem::onDrag(const engine::PointerEvent& e) {
  dragged_ = true;
  // Stores the name and the latest position for the field, which draws the ghost from them.
  if (auto* ed = scene().find<LevelEditor>()) ed->paletteDrag = std::make_pair(piece, e.position);
}

void EditorPaletteItem::onPointerUp(const engine::PointerEvent& e) {
  auto* ed = scene().find<LevelEditor>();
  if (!ed || !dragged_) return;
  // Cleared before the place is looked at, so the ghost also goes when the piece is let go outside
  // the field, which cancels the drag.
  ed->paletteDrag.reset();
  auto* field = scene().find<EditorField>();
  if (field && field->holds(e.position)) {
    // The drop goes through AddPieceAt() without `exact`, so it snaps to the grid when that is on.
    const glm::dvec2 w = field->toWorld(e.position);
    ed->AddPieceAt(piece, w.x, w.y);
  }
}

void EditorPaletteItem::onPointerClick(const engine::PointerEvent&) {
  // A click that follows a drag is ignored; otherwise one gesture could add two pieces.
  if (dragged_) return;
  if (auto* ed = scene().find<LevelEditor>()) ed->AddPiece(piece);
}

// Shows the replay's last frame without moving it on; LevelEditor::update() does that, so drawing
// twice does not speed it up.
void EditorReplayView::draw(DrawContext& dc, const engine::UIDrawArgs& args) const {
  dc.fillRect(args.rect, Color::hex(0x141826));
  const auto* ed = scene().find<LevelEditor>();
  if (ed && ed->Replay()) ed->Replay()->draw(dc, args.rect);
}

// --- Rows and the menu's entry ---

void EditorLevelRow::OnClick() {
  auto* ed = scene().find<LevelEditor>();
  if (!ed) return engine::Log::warning("EditorLevelRow on '" + gameObject().name() + "': the scene has no LevelEditor");
  // A row of the game's list has a number above 0 here; the player's rows have 0 and are opened by
  // id.
  if (gameLevel > 0) ed->OpenGameLevel(gameLevel);
  else ed->OpenLevel(levelId);
}

// The menu's way into the editor: hands the scene's name to the loader, then starts loading, in
// that order.
void OpenEditorOnClick::OnClick() {
  auto* loader = scene().find<SceneLoader>();
  if (!loader) return engine::Log::warning("OpenEditorOnClick on '" + gameObject().name() + "': the scene has no SceneLoader");
  loader->nextSceneName = editorScene;
  loader->StartSceneLoading();
}

}  // namespace cupful::editor
