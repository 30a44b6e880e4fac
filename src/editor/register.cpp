/*
 * Ties the names that scene files use for the level editor's components to the C++ types and
 * members behind them. One function fills the global component registry: each add opens an entry,
 * and the calls chained to it attach fields with their help text and, for LevelEditor, methods
 * callable by name. Nothing is created here, so it has to run before a scene that uses these names
 * is loaded.
 */
#include "editor/register.h"

#include "editor/level_editor.h"
#include "platform/scene/registration.h"

namespace cupful {

void registerEditorComponents() {
  // The function's own address is the key for this registration, so a second call returns here and
  // adds nothing. A function copied from this one must pass its own address, or the two would
  // share one key.
  if (!engine::ComponentRegistry::firstTime(&registerEditorComponents)) return;
  using namespace cupful::editor;
  auto& r = engine::ComponentRegistry::global();
  // Name string and member pointer are independent: renaming a C++ member stops the build here,
  // while changing a string compiles and leaves scene files with a name that no longer matches.
  r.add<LevelEditor>("LevelEditor")
      .field("status", &LevelEditor::status, "One line: what just happened, or why not")
      .field("title", &LevelEditor::title, "The level's name and whether it is proven")
      .field("snapLabel", &LevelEditor::snapLabel, "The grid button's label")
      .field("settingLabel", &LevelEditor::settingLabel, "The selected piece's setting the − and + buttons change (a tap on it shows the next)")
      .field("myLevelsWindow", &LevelEditor::myLevelsWindow, "The My levels window, authored inactive")
      .field("levelList", &LevelEditor::levelList, "Parent of the rows of the player's levels")
      .field("gameLevelList", &LevelEditor::gameLevelList, "Parent of the rows of the game's levels")
      .field("rowTemplate", &LevelEditor::rowTemplate, "A row of the player's levels (a Button with an EditorLevelRow and a Text)")
      .field("gameRowTemplate", &LevelEditor::gameRowTemplate, "A row of the game's levels")
      .field("editCopyButton", &LevelEditor::editCopyButton, "Shown while one of the game's levels is open")
      .field("proveWindow", &LevelEditor::proveWindow, "The proving window, authored inactive")
      .field("proveBar", &LevelEditor::proveBar, "The progress bar's fill: its right anchor follows the progress")
      .field("proveText", &LevelEditor::proveText, "The proving window's line")
      .field("replayView", &LevelEditor::replayView, "Where a proof is played back (an EditorReplayView), authored inactive")
      .field("codeWindow", &LevelEditor::codeWindow, "The window showing the level's code, authored inactive")
      .field("codeText", &LevelEditor::codeText, "The code's text")
      .field("proveSliceSeconds", &LevelEditor::proveSliceSeconds, "Real seconds of proving work per frame")
      .method("Undo", &LevelEditor::Undo)
      .method("Redo", &LevelEditor::Redo)
      .method("Delete", &LevelEditor::Delete)
      .method("Duplicate", &LevelEditor::Duplicate)
      .method("ToggleSnap", &LevelEditor::ToggleSnap)
      .method("TurnLeft", &LevelEditor::TurnLeft)
      .method("TurnRight", &LevelEditor::TurnRight)
      .method("Grow", &LevelEditor::Grow)
      .method("Shrink", &LevelEditor::Shrink)
      .method("SettingDown", &LevelEditor::SettingDown)
      .method("SettingUp", &LevelEditor::SettingUp)
      .method("NextSetting", &LevelEditor::NextSetting)
      .method("Test", &LevelEditor::Test)
      .method("Prove", &LevelEditor::Prove)
      .method("CancelProve", &LevelEditor::CancelProve)
      .method("CloseProve", &LevelEditor::CloseProve)
      .method("Watch", &LevelEditor::Watch)
      .method("Export", &LevelEditor::Export)
      .method("CloseCode", &LevelEditor::CloseCode)
      .method("BackToMenu", &LevelEditor::BackToMenu)
      .method("ShowMyLevels", &LevelEditor::ShowMyLevels)
      .method("HideMyLevels", &LevelEditor::HideMyLevels)
      .method("NewLevel", &LevelEditor::NewLevel)
      .method("Import", &LevelEditor::Import)
      .method("DeleteLevel", &LevelEditor::DeleteLevel)
      .method("EditCopy", &LevelEditor::EditCopy)
      .method("AddPiece", &LevelEditor::AddPiece)
      .method("OpenGameLevel", &LevelEditor::OpenGameLevel);
  // isA takes its base as a string, which the compiler can't check; needs takes the type itself,
  // so a misspelt LevelEditor doesn't compile.
  r.add<EditorField>("EditorField")
      .isA("Graphic")
      .needs<LevelEditor>()
      .field("color", &EditorField::color, "Tint of the field's background (its alpha fades it)")
      .field("raycastTarget", &EditorField::raycastTarget, "Takes the presses on the field");
  // The entry names in the help text are plain text, so a new palette entry has to be added there
  // by hand. A cup's name is the prefix plus its kind: Palette and CupMedium make
  // PaletteCupMedium.
  r.add<EditorPaletteItem>("EditorPaletteItem")
      .isA("Graphic")
      .needs<LevelEditor>()
      .field("piece", &EditorPaletteItem::piece, "The palette entry: Palette + the cup kind (PaletteCupMedium), or PaletteSpawner, PalettePeg, PaletteBar, PaletteSpinner, PaletteSlider, PaletteLava, PaletteLid, PaletteTable, PaletteFreezeZone, PaletteGrowthLimit, PaletteFillLine, PaletteTip, PaletteText, PaletteHelp")
      .field("color", &EditorPaletteItem::color, "Tint (its alpha fades the item)")
      .field("raycastTarget", &EditorPaletteItem::raycastTarget, "Takes presses");
  r.add<EditorReplayView>("EditorReplayView")
      .isA("Graphic")
      .needs<LevelEditor>()
      .field("color", &EditorReplayView::color, "Tint")
      .field("raycastTarget", &EditorReplayView::raycastTarget, "Takes presses (the replay ignores them)");
  // The two fields are alternatives: with gameLevel 0 the row stands for the player's level in
  // levelId, with another value, say 3, for that level of the game.
  r.add<EditorLevelRow>("EditorLevelRow")
      .needs<LevelEditor>()
      .field("levelId", &EditorLevelRow::levelId, "The player's level it opens (set when the row is made)")
      .field("gameLevel", &EditorLevelRow::gameLevel, "The game's level it opens read-only, when not 0");
  // Declares no need for a LevelEditor, unlike the four types above: it holds the scene to open,
  // so it can sit in a scene without an editor.
  r.add<OpenEditorOnClick>("OpenEditorOnClick")
      .field("editorScene", &OpenEditorOnClick::editorScene, "The editor's scene");
}

}  // namespace cupful
