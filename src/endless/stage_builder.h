#pragma once
/// @file
/// The endless mode's stages: a layout of cups, spawners and obstacles made from the stage number
/// alone (the same stage always looks the same; up to stage 16 later stages have more and fuller
/// cups, after it they add obstacles from the level kit), and the component that builds the stage
/// of the saved run into its scene.

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"

namespace cupful {

/// A cup template the layout may use: its name and the size of its inside (world units).
struct StageCupKind {
  std::string templateName;
  glm::vec2 inside{1.0f};
  std::string movingTemplate;   ///< the same cup wandering from side to side (empty: none)
  std::string rockingTemplate;  ///< the same cup rocking ±10° (empty: none)
};

/// What a stage's layout is made of and where it may go.
struct StageLayoutRules {
  std::vector<StageCupKind> kinds;  ///< from the largest cup to the smallest
  float wallThickness = 0.18f;      ///< of a cup template's walls, at scale 1
  float halfWidth = 2.65f;          ///< the cups (walls included) stay within ±halfWidth
  float cupTop = -2.4f;             ///< every cup's top edge lies here (the fill line spans them)
  float room = 1.2f;                ///< the fill line's band starts this far over the cups' tops
};

/// How a cup moves.
enum class CupMotion { None, Moving, Rocking };

/// One placed cup.
struct StageCup {
  int kind = 0;        ///< index into StageLayoutRules::kinds
  float x = 0, y = 0;  ///< centre of its inside
  float scale = 1;     ///< uniform scale of the copy
  float squareFactor = 0.5f;
  CupMotion motion = CupMotion::None;
  float moveTo = 0;  ///< a moving cup's other end (x of its centre)
  /// The outer width (walls included) and the real area of the inside, both with the scale.
  float outerWidth = 0, area = 0;
};

/// One placed spawner.
struct StageSpawner {
  glm::vec2 position{0.0f};
  float radius = 1;  ///< world units; presses outside it don't count when there are several
};

/// One obstacle: a piece of a level document (`peg`, `slider`, `lava` or `lid`, with its fields),
/// built by the level builder.
struct StageObstacle {
  std::string type;
  float x = 0, y = 0;
  float width = 0;    ///< bars, lava, lids
  float size = 0.4f;  ///< pegs
  float to = 0;       ///< a slider's other end
  float seconds = 0;  ///< a slider's leg, a lid's life
};

struct StageLayout {
  int stage = 1;
  std::vector<StageCup> cups;          ///< left to right
  std::vector<StageSpawner> spawners;  ///< one over each cup, in the same order
  std::vector<StageObstacle> obstacles;
  std::vector<std::string> twists;     ///< the stage's obstacle ideas, in the order drawn
};

/// Shapes grow from this scale at this many scale units a second while held (the shape templates').
constexpr float kStageShapeStartScale = 0.5f, kStageShapeGrowSpeed = 1.1f;
/// No cup of a stage has a hold window shorter than this (seconds).
constexpr float kMinHoldWindow = 0.15f;

/// The hold window of a cup: how many seconds of hold time give a shape that goes into the empty
/// cup flat (narrower than its opening, its top under the fill line's band) and counts at least
/// half of the area the cup needs, so that two such presses fill it — for the kind of shape
/// (square, circle, triangle) with the shortest window, since the spawner picks the kind.
float CupHoldWindow(const StageCup& cup, const StageLayoutRules& rules);

/// The layout of `stage` (from 1; lower numbers count as 1). Deterministic: a seeded generator
/// of its own, not the game's random stream. Stages 1-2 have one cup (never the smallest), 3-6
/// two, later two or three; over the first 16 stages cups go from full size to about 0.85 (no
/// smaller: three cups that do not fit at 0.8 become two) and the share of a cup to fill rises
/// from 0.45 to about 0.57. From stage 17 a stage adds an obstacle idea (pegs over a cup, a bar
/// sliding over one, lava beside the cups, a wandering or a rocking cup, a lid that breaks), each
/// first alone in stages 17-22, one drawn at random in 23-30 and two from 31 on. A cup's share is
/// lowered until its hold window is at least kMinHoldWindow. Every cup lies within the rules'
/// width, on the same top line, apart from its neighbours, under a spawner whose centre is over
/// its inside. An empty `kinds` gives a layout without cups.
StageLayout MakeStageLayout(int stage, const StageLayoutRules& rules);

/// The layout's obstacles as level-document pieces (ids "peg0", "lava1"…; one lava label).
nlohmann::ordered_json StagePieces(const StageLayout& layout);

/// In an endless scene: on creation, reads the saved run (stage = completed stages + 1), makes
/// that stage's layout and builds it: a copy of the cup template per cup (scaled, with its
/// `precalculatedCupSquare` and `squareFactor` set to the layout's) and of the spawner template
/// per spawner (its ShapeSpawnStarter radius and the zone sprite under it sized to match).
/// Building on creation puts the cups in place before any component's first frame.
class InfinityStageBuilder : public engine::Component {
 public:
  std::vector<engine::TemplateRef> cupTemplates;  ///< largest first
  std::vector<glm::vec2> cupInsides;              ///< the inside of each, world units
  /// The wandering and the rocking copy of each cup template, in the same order; a list may be
  /// shorter (the cups past its end neither wander nor rock).
  std::vector<engine::TemplateRef> movingCupTemplates, rockingCupTemplates;
  float cupWallThickness = 0.18f;
  float halfWidth = 2.65f;
  float cupTop = -2.4f;
  float fillLineRoom = 1.2f;
  engine::TemplateRef spawnerTemplate;

  /// The stage built (1 until awake()).
  int Stage() const { return stage_; }
  StageLayoutRules Rules() const;

  void awake() override;

 private:
  int stage_ = 1;
};

}  // namespace cupful
