// The level editor: its model (every palette piece builds, the field's bounds hold, undo and redo
// of every step), its store (records edited by hand), and the editor played through the program
// by presses, including a kill at every commit.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/level_prove.h"
#include "app/solver.h"
#include "editor/editor_model.h"
#include "editor/editor_store.h"
#include "editor/level_editor.h"
#include "levels/level_builder.h"
#include "levels/level_code.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace fs = std::filesystem;
using cupful::editor::EditorModel;
using cupful::editor::Json;
using cupful::editor::PieceShape;

namespace {

// The world box a shape covers, turned.
struct Box {
  double x0, y0, x1, y1;
};
Box boxOf(const PieceShape& s) {
  const double a = s.angle * 3.14159265358979 / 180, c = std::fabs(std::cos(a)), n = std::fabs(std::sin(a));
  const double hw = (s.w * c + s.h * n) / 2, hh = (s.w * n + s.h * c) / 2;
  return {s.x - hw, s.y - hh, s.x + hw, s.y + hh};
}

// A document holding every palette piece once (the one fill line is the palette's) but the
// first cup kind: a level holds at most six cups, and the seventh is refused.
Json everyPiece() {
  EditorModel m(Json{{"about", "all"}, {"reward", 0}, {"pieces", Json::array()}});
  for (const auto& e : cupful::editor::Palette())
    if (e.name != "PaletteCupSmall") EXPECT_TRUE(m.add(e, 0.5, 0.5)) << e.name << ": " << m.lastError();
  EXPECT_FALSE(m.add(cupful::editor::Palette()[0], 0, 0));
  EXPECT_EQ(m.lastError(), "a level holds at most 6 pieces of type cup");
  return m.document();
}

}  // namespace

TEST(EditorModel, EveryPalettePieceBuildsIntoALevelAndStaysOnTheField) {
  const Json doc = everyPiece();
  cupful::BuiltLevel built;
  std::string error;
  EXPECT_TRUE(cupful::BuildLevel(doc, 0, built, error)) << error;
  // Every piece type of the document format is in the palette.
  for (const auto& f : cupful::LevelPieceFields()) {
    bool found = false;
    for (const auto& p : doc["pieces"]) found |= p["type"] == f.type;
    EXPECT_TRUE(found) << f.type;
  }
  std::string why;
  EXPECT_TRUE(cupful::ValidateLevelDocument(doc, why)) << why;
  // Dragged to each corner of the view and past it, each piece stays inside the field and out
  // of the top bar.
  EditorModel m(doc);
  m.snap = false;
  for (size_t i = 0; i < m.pieceCount(); ++i) {
    m.select(static_cast<int>(i));
    for (auto [x, y] : {std::pair{-9.0, 9.0}, {9.0, 9.0}, {-9.0, -9.0}, {9.0, -9.0}}) {
      m.beginGesture();
      m.moveSelectedTo(x, y);
      m.endGesture();
      const PieceShape s = cupful::editor::ShapeOf(m.document(), i);
      if (s.kind == PieceShape::Kind::Badge) continue;
      const Box b = boxOf(s);
      const std::string what = m.pieces()[i].dump();
      // A piece that cannot move up or down (a cup) may reach into the floor as any level may.
      const double reach = s.movesY ? 0 : cupful::LevelField::kWallReach;
      EXPECT_LE(b.y1, cupful::editor::kFieldTop + 1e-3) << what;
      EXPECT_GE(b.y0, cupful::editor::kFieldBottom - reach - 1e-3) << what;
      if (s.movesX) {
        EXPECT_GE(b.x0, cupful::editor::kFieldLeft - 1e-3) << what;
        EXPECT_LE(b.x1, cupful::editor::kFieldRight + 1e-3) << what;
      }
    }
  }
  EXPECT_TRUE(cupful::BuildLevel(m.document(), 0, built, error)) << error;
  EXPECT_TRUE(cupful::ValidateLevelDocument(m.document(), why)) << why;
  // Every setting pushed to each end of its range still makes a level the game accepts.
  for (int direction : {1, -1}) {
    for (size_t i = 0; i < m.pieceCount(); ++i) {
      m.select(static_cast<int>(i));
      for (size_t k = 0; k < m.settingCount(); ++k, m.nextSetting())
        for (int n = 0; n < 200 && m.adjustSetting(direction); ++n) {
        }
    }
    EXPECT_TRUE(cupful::BuildLevel(m.document(), 0, built, error)) << error;
    EXPECT_TRUE(cupful::ValidateLevelDocument(m.document(), why)) << why << "\n" << m.document().dump();
  }
  m.select(0);
  EXPECT_EQ(m.settingLine(), "fill to 10 %");  // the first cup's share, as low as it goes
}

TEST(EditorModel, UndoAndRedoRestoreEveryStepAndAnEditDropsTheProof) {
  EditorModel m;
  std::vector<Json> seen{m.document()};
  const auto* peg = cupful::editor::FindPaletteEntry("PalettePeg");
  ASSERT_TRUE(peg);
  ASSERT_TRUE(m.add(*peg, 1.1, 0.4));
  seen.push_back(m.document());
  EXPECT_EQ(m.pieces().back()["x"], 1.0);  // snapped to the grid's quarter units
  EXPECT_EQ(m.pieces().back()["y"], 0.5);
  // A drag is one step however many moves it makes; a drag that ends where it began is none.
  m.beginGesture();
  for (double x = 1; x > -1; x -= 0.1) m.moveSelectedTo(x, 0.5);
  EXPECT_TRUE(m.endGesture());
  seen.push_back(m.document());
  m.beginGesture();
  m.moveSelectedTo(-1, 0.5);
  EXPECT_FALSE(m.endGesture());
  ASSERT_TRUE(m.resizeSelected(2));
  seen.push_back(m.document());
  m.select(0);  // the cup
  m.beginGesture();
  m.rotateSelectedTowards(-3, -2.5);
  EXPECT_TRUE(m.endGesture());
  EXPECT_EQ(m.pieces()[0]["rotation"], 17);  // turned as far as the floor lets the large cup
  seen.push_back(m.document());
  ASSERT_TRUE(m.duplicateSelected());
  seen.push_back(m.document());
  ASSERT_TRUE(m.deleteSelected());
  seen.push_back(m.document());
  for (size_t k = seen.size() - 1; k-- > 0;) {
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.document(), seen[k]) << "undo to step " << k;
  }
  EXPECT_FALSE(m.undo());
  for (size_t k = 1; k < seen.size(); ++k) {
    ASSERT_TRUE(m.redo());
    EXPECT_EQ(m.document(), seen[k]) << "redo to step " << k;
  }
  EXPECT_FALSE(m.redo());
  // A proof holds for the level as it was found in: the next step drops it.
  m.setProof(Json{{"seed", 1}});
  m.select(0);
  ASSERT_TRUE(m.rotateSelected(-5));
  EXPECT_FALSE(m.document().contains("proof"));
  // Refusals say why and change nothing.
  const Json before = m.document();
  EXPECT_FALSE(m.add(*cupful::editor::FindPaletteEntry("PaletteFillLine"), 0, 0));
  EXPECT_NE(m.lastError().find("only one"), std::string::npos);
  m.select(1);  // the spawner does not turn
  EXPECT_FALSE(m.rotateSelected(5));
  EXPECT_EQ(m.document(), before);
}

TEST(EditorStore, LevelsRoundTripAndRecordsEditedByHandDoNotStopTheEditor) {
  testing_support::ProgramRuns runs("editor-store");
  auto prefs = engine::PrefStore::open(runs.data() / "prefs.sqlite");
  engine::SaveStore saves(*prefs);
  cupful::editor::LevelStore store(saves);
  EditorModel m;
  ASSERT_TRUE(m.add(*cupful::editor::FindPaletteEntry("PaletteBar"), 0, 1));
  auto level = store.create(m.document(), "");
  ASSERT_TRUE(level);
  cupful::editor::TakeSession(m, *level);
  ASSERT_TRUE(store.save(*level));
  const auto back = store.load(level->id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->document, m.document());
  EXPECT_EQ(back->undo, m.undoList());
  EXPECT_EQ(back->selected, m.selected());
  EXPECT_EQ(back->name, "My level 1");
  EXPECT_EQ(store.ids(), std::vector<int>{1});
  // Fields of the wrong type read as their defaults; a record without a document is left out.
  saves.save("EditorLevel_2", {{"name", 5}, {"document", R"({"pieces": []})"}, {"selected", "x"}, {"undo", 3}, {"redo", {"[", 4}}});
  saves.save("EditorLevel_3", {{"document", "{"}});
  saves.save("EditorLevels", {{"levels", {1, 2, 3, "x", -4}}, {"next", "y"}});
  saves.save("EditorSession", {{"open", "1"}});
  EXPECT_EQ(store.ids(), (std::vector<int>{1, 2, 3}));
  const auto odd = store.load(2);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->name, "My level 2");
  EXPECT_EQ(odd->selected, -1);
  EXPECT_TRUE(odd->undo.empty());
  EXPECT_TRUE(odd->redo.empty());
  EXPECT_FALSE(store.load(3));
  EXPECT_EQ(store.openLevel(), 0);
  EXPECT_EQ(store.create(m.document(), "")->id, 4);
}

namespace {

// Window fractions of the editor's field and palette (Editor.json: the field at (16, 160),
// 787 × 1400 reference units, showing the level's whole view, 11.5 high with its top at
// y = 6.5; the palette's cells 120 × 118 from (816.5, 160), 10 and 8 apart).
Json at(double wx, double wy) {
  const double h = 2 * cupful::editor::kViewHalfHeight, w = 2 * cupful::editor::kViewHalfWidth;
  return Json{{"x", (16 + (wx + w / 2) / w * 787) / 1080}, {"y", (160 + (cupful::editor::kViewTop - wy) / h * 1400) / 1920}};
}
Json paletteCell(int index) {
  const int col = index % 2, row = index / 2;
  return Json{{"x", (816.5 + 60 + col * 130) / 1080}, {"y", (160 + 59 + row * 126) / 1920.0}};
}
Json pointer(double t, const char* action, const Json& where) {
  Json e{{"t", t}, {"pointer", action}};
  if (where.is_object()) {
    e["x"] = where["x"];
    e["y"] = where["y"];
  }
  return e;
}
Json click(double t, const char* name) { return Json{{"t", t}, {"click", name}}; }

// From the main menu: Create, a new level, a peg dragged in from the palette, a bar tapped in and
// dragged, the bar resized by its handle, the cup turned by its handle, an undo and a redo, and
// Test.
Json buildByPresses() {
  Json e = Json::array();
  e.push_back(click(0.2, "CreateButton"));
  e.push_back(click(0.6, "NewLevelButton"));
  // The peg (palette cell 8) dragged to (−1, 0.5).
  e.push_back(pointer(1.0, "down", paletteCell(8)));
  e.push_back(pointer(1.1, "move", at(0, 1)));
  e.push_back(pointer(1.2, "move", at(-1, 0.5)));
  e.push_back(pointer(1.3, "up", nullptr));
  // The bar tapped in at its default place (0, 0), then dragged to (1, 1).
  e.push_back(click(1.6, "PaletteBar"));
  e.push_back(pointer(2.0, "down", at(0, 0)));
  e.push_back(pointer(2.1, "move", at(0.5, 0.5)));
  e.push_back(pointer(2.2, "move", at(1, 1)));
  e.push_back(pointer(2.3, "up", nullptr));
  // Its corner handle (at (1.6, 1.1)) pulled out to (2.0, 1.25): 2 wide, 0.5 high.
  e.push_back(pointer(2.6, "down", at(1.6, 1.1)));
  e.push_back(pointer(2.7, "move", at(1.8, 1.2)));
  e.push_back(pointer(2.8, "move", at(2.0, 1.25)));
  e.push_back(pointer(2.9, "up", nullptr));
  // The cup (its wall at (−1.4, −3)) selected, then its turn handle pulled to the left.
  e.push_back(pointer(3.2, "down", at(-1.45, -3)));
  e.push_back(pointer(3.3, "up", nullptr));
  e.push_back(pointer(3.6, "down", at(0, -1.85)));  // 0.55 over the cup's top
  e.push_back(pointer(3.7, "move", at(-0.3, -1.5)));
  e.push_back(pointer(3.8, "move", at(-0.6, -1.5)));
  e.push_back(pointer(3.9, "up", nullptr));
  e.push_back(click(4.2, "UndoButton"));
  e.push_back(click(4.5, "RedoButton"));
  e.push_back(click(4.8, "TestButton"));
  return e;
}

struct Stored {
  std::optional<cupful::editor::StoredLevel> level;
  int open = 0;
};
Stored readStore(const fs::path& data) {
  auto prefs = engine::PrefStore::open(data / "prefs.sqlite");
  engine::SaveStore saves(*prefs);
  cupful::editor::LevelStore store(saves);
  Stored s;
  s.open = store.openLevel();
  const auto ids = store.ids();
  if (!ids.empty()) s.level = store.load(ids.back());
  return s;
}

}  // namespace

TEST(EditorPlay, ALevelBuiltByPressesIsKeptTestedAndOpenedAgain) {
  testing_support::ProgramRuns runs("editor-play");
  const auto run = runs.play({"--scene", "MainMenu", "--seconds", "6"}, buildByPresses());
  ASSERT_EQ(run.program.status, 0) << run.program.output;
  EXPECT_EQ(run.report["scenes"], (Json{"MainMenu", "Editor", cupful::editor::kTestSceneName})) << run.program.output;
  for (const char* line : {"Editor: Peg added", "Editor: Bar added", "Editor: Moved", "Editor: Resized", "Editor: Turned",
                           "Editor: Undone", "Editor: Redone", "Editor: Testing"})
    EXPECT_NE(run.program.output.find(line), std::string::npos) << line << "\n" << run.program.output;
  const Stored s = readStore(runs.data());
  ASSERT_TRUE(s.level);
  EXPECT_EQ(s.open, s.level->id);
  const Json& pieces = s.level->document["pieces"];
  ASSERT_EQ(pieces.size(), 5u) << pieces.dump();
  EXPECT_EQ(pieces[3], (Json{{"type", "peg"}, {"id", "peg"}, {"x", -1.0}, {"y", 0.5}, {"size", 0.42}}));
  EXPECT_EQ(pieces[4]["x"], 1.0);
  EXPECT_EQ(pieces[4]["y"], 1.0);
  EXPECT_NEAR(pieces[4]["width"].get<double>(), 2.0, 0.051);
  EXPECT_NEAR(pieces[4]["height"].get<double>(), 0.5, 0.051);
  EXPECT_GT(pieces[0].value("rotation", 0.0), 10.0) << pieces[0].dump();  // turned to the left
  EXPECT_EQ(s.level->undo.size(), 5u);  // peg, bar, move, resize, turn (the undo redone)
  EXPECT_TRUE(s.level->redo.empty());

  // The next start of the editor opens the same level with its history and selection.
  const auto again = runs.play({"--scene", "Editor", "--frames", "30"}, Json::array({click(0.2, "UndoButton")}));
  ASSERT_EQ(again.program.status, 0) << again.program.output;
  EXPECT_NE(again.program.output.find("Editor: Editing My level 1"), std::string::npos) << again.program.output;
  const Stored t = readStore(runs.data());
  ASSERT_TRUE(t.level);
  EXPECT_EQ(t.level->document, s.level->undo.back());
  EXPECT_EQ(t.level->redo.size(), 1u);
}

TEST(EditorPlay, AKillDuringAnyCommitLosesNoStepCommittedBeforeIt) {
  testing_support::ProgramRuns runs("editor-kill");
  const Json events = buildByPresses();
  // Each step is told ("Editor: Moved") after its commit returned; the level's record counts
  // its commits (its revision: 1 when made, one more each step).
  auto toldSteps = [](const std::string& output) {
    int n = 0;
    for (const char* step : {"Peg added", "Bar added", "Moved", "Resized", "Turned", "Undone", "Redone", "Testing"})
      for (size_t at = 0; (at = output.find(std::string("Editor: ") + step + "\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  std::map<long long, Json> documentAt;  // by revision, from every run that reached it
  int kills = 0;
  for (int k = 1; k < 60; ++k) {
    fs::remove_all(runs.data());
    const auto r = runs.play({"--scene", "MainMenu", "--seconds", "6"}, events, {"CUPFUL_STORE_KILL=during " + std::to_string(k)});
    const Stored s = readStore(runs.data());
    const int told = toldSteps(r.program.output);
    SCOPED_TRACE("a kill inside commit " + std::to_string(k));
    if (!s.level) {
      EXPECT_EQ(told, 0) << r.program.output;
    } else {
      // Every step told was kept, and the one being written when the kill came is not half there.
      EXPECT_EQ(s.level->revision, 1 + told) << r.program.output;
      auto [it, fresh] = documentAt.emplace(s.level->revision, s.level->document);
      EXPECT_EQ(it->second, s.level->document) << "revision " << s.level->revision;
    }
    if (r.program.status == 0) {
      EXPECT_EQ(told, 8);
      break;
    }
    ++kills;
  }
  EXPECT_EQ(documentAt.size(), 9u);  // made, then eight steps, each found after some kill
  EXPECT_GE(kills, 10);
}

TEST(EditorPlay, ACodePastedIsImportedABrokenOneRefusedAndAnUnprovenLevelIsNotShared) {
  testing_support::ProgramRuns runs("editor-import");
  EditorModel m;
  ASSERT_TRUE(m.add(*cupful::editor::FindPaletteEntry("PalettePeg"), 1, 1));
  std::string code, error;
  ASSERT_TRUE(cupful::EncodeLevelCode(m.document(), code, error)) << error;
  std::string flipped = code;
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  const Json events = Json::array({Json{{"t", 0.1}, {"copy", flipped}}, click(0.2, "ImportButton"),
                                   Json{{"t", 0.5}, {"copy", code}}, click(0.6, "ImportButton"),
                                   click(1.0, "ExportButton")});
  const auto run = runs.play({"--scene", "Editor", "--frames", "90"}, events);
  ASSERT_EQ(run.program.status, 0) << run.program.output;
  EXPECT_NE(run.program.output.find("Editor: Not a level code: "), std::string::npos) << run.program.output;
  EXPECT_NE(run.program.output.find("Editor: Imported: prove it to share it"), std::string::npos) << run.program.output;
  EXPECT_NE(run.program.output.find("Editor: Prove the level first"), std::string::npos) << run.program.output;
  EXPECT_EQ(run.program.output.find("Editor: level code"), std::string::npos) << run.program.output;
  const Stored s = readStore(runs.data());
  ASSERT_TRUE(s.level);
  EXPECT_EQ(s.level->name, "Imported level");
  EXPECT_EQ(s.level->document["pieces"], m.document()["pieces"]);
}

TEST(EditorPlay, ALevelBuiltProvedAndSharedIsImportedElsewhereAndItsProofWinsIt) {
  testing_support::ProgramRuns maker("editor-share");
  Json events = buildByPresses();
  events.erase(events.size() - 1);  // no Test: Prove, close the window once proved, Share
  // Proving takes 8 ms of work a frame: the window is closed late enough for a slow build (a
  // proof needs about 0.3 s of work, 25 s of frames give it 12 s).
  events.push_back(click(5.0, "ProveButton"));
  events.push_back(click(30.0, "ProveCloseButton"));
  events.push_back(click(30.5, "ExportButton"));
  const auto made = maker.play({"--scene", "MainMenu", "--seconds", "31"}, events);
  ASSERT_EQ(made.program.status, 0) << made.program.output;
  ASSERT_NE(made.program.output.find("Editor: Proven: it can be shared"), std::string::npos) << made.program.output;
  const std::string marker = "Editor: level code ";
  const size_t at = made.program.output.find(marker);
  ASSERT_NE(at, std::string::npos) << made.program.output;
  const std::string code = made.program.output.substr(at + marker.size(), made.program.output.find('\n', at) - at - marker.size());
  EXPECT_LE(code.size(), 300u);
  const Stored proved = readStore(maker.data());
  ASSERT_TRUE(proved.level);
  ASSERT_TRUE(cupful::editor::IsProven(proved.level->document));

  // A fresh data folder: the code pasted, its proof played there, the level marked proven.
  testing_support::ProgramRuns friendRuns("editor-share-friend");
  const auto imported = friendRuns.play({"--scene", "Editor", "--seconds", "30"},
                                        Json::array({Json{{"t", 0.1}, {"copy", code}}, click(0.2, "ImportButton")}));
  ASSERT_EQ(imported.program.status, 0) << imported.program.output;
  EXPECT_NE(imported.program.output.find("Editor: Imported: playing its proof"), std::string::npos) << imported.program.output;
  EXPECT_NE(imported.program.output.find("Editor: Proven: it can be shared"), std::string::npos) << imported.program.output;
  const Stored got = readStore(friendRuns.data());
  ASSERT_TRUE(got.level);
  EXPECT_EQ(got.level->document, proved.level->document);

  // And the proof's script, played on its seed, wins the level the code holds.
  Json doc;
  std::string error;
  ASSERT_TRUE(cupful::DecodeLevelCode(code, doc, error)) << error;
  cupful::app::LevelProof proof;
  ASSERT_TRUE(cupful::app::ReadProof(doc, proof, error)) << error;
  doc.erase("proof");
  auto scene = std::make_shared<nlohmann::json>();
  ASSERT_TRUE(cupful::app::BuildPlayerLevel(doc, *scene, error)) << error;
  cupful::app::LevelPlayer player({cupful::app::kPlayerLevelScene, proof.seed, 1.0 / 60.0, CUPFUL_ASSET_DIR, scene});
  cupful::app::Outcome outcome;
  ASSERT_TRUE(player.play(proof.plan, 120, outcome, error)) << error;
  EXPECT_EQ(outcome.state, cupful::GameState::Win);
}

TEST(EditorPlay, AnUnwinnableLevelIsNotProvedAndCannotBeExported) {
  // Lava across the field over the cup: every shape lands in it. Imported as a code, then
  // proved (the search gives up after its plays, or a slow build's window is closed first),
  // then exported.
  EditorModel m;
  ASSERT_TRUE(m.add(*cupful::editor::FindPaletteEntry("PaletteLava"), 0, 0));
  m.select(static_cast<int>(m.pieceCount() - 1));
  ASSERT_TRUE(m.resizeSelected(3.5));
  std::string code, error;
  ASSERT_TRUE(cupful::EncodeLevelCode(m.document(), code, error)) << error;
  testing_support::ProgramRuns runs("editor-unwinnable");
  const Json events = Json::array({Json{{"t", 0.1}, {"copy", code}}, click(0.2, "ImportButton"), click(0.5, "ProveButton"),
                                   click(40.0, "ProveCloseButton"), click(40.5, "ExportButton")});
  const auto run = runs.play({"--scene", "Editor", "--seconds", "41"}, events);
  ASSERT_EQ(run.program.status, 0) << run.program.output;
  EXPECT_NE(run.program.output.find("Editor: Not proven: "), std::string::npos) << run.program.output;
  EXPECT_NE(run.program.output.find("Editor: Prove the level first"), std::string::npos) << run.program.output;
  EXPECT_EQ(run.program.output.find("Editor: level code"), std::string::npos) << run.program.output;
  const Stored s = readStore(runs.data());
  ASSERT_TRUE(s.level);
  EXPECT_FALSE(cupful::editor::IsProven(s.level->document));
}
