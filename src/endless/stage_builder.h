#pragma once
/// @file
/// The endless mode's stages: a layout of cups and spawners made from the stage number alone
/// (the same stage always looks the same; later stages have more, smaller and fuller cups),
/// and the component that builds the stage of the saved run into its scene.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"

namespace cupful {

/// A cup template the layout may use: its name and the size of its inside (world units).
struct StageCupKind {
  std::string templateName;
  glm::vec2 inside{1.0f};
};

/// What a stage's layout is made of and where it may go.
struct StageLayoutRules {
  std::vector<StageCupKind> kinds;  ///< from the largest cup to the smallest
  float wallThickness = 0.18f;      ///< of a cup template's walls, at scale 1
  float halfWidth = 2.65f;          ///< the cups (walls included) stay within ±halfWidth
  float cupTop = -2.4f;             ///< every cup's top edge lies here (the fill line spans them)
};

/// One placed cup.
struct StageCup {
  int kind = 0;        ///< index into StageLayoutRules::kinds
  float x = 0, y = 0;  ///< centre of its inside
  float scale = 1;     ///< uniform scale of the copy
  float squareFactor = 0.5f;
  /// The outer width (walls included) and the real area of the inside, both with the scale.
  float outerWidth = 0, area = 0;
};

/// One placed spawner.
struct StageSpawner {
  glm::vec2 position{0.0f};
  float radius = 1;  ///< world units; presses outside it don't count when there are several
};

struct StageLayout {
  int stage = 1;
  std::vector<StageCup> cups;          ///< left to right
  std::vector<StageSpawner> spawners;  ///< one over each cup, in the same order
};

/// The layout of `stage` (from 1; lower numbers count as 1). Deterministic: a seeded generator
/// of its own, not the game's random stream. Stages 1-2 have one cup (never the smallest), 3-6
/// two, later two or three; cups shrink from about full size to about 0.7 and the share of a
/// cup to fill rises from 0.45 to about 0.67 over the first 16 stages. Every cup lies within
/// the rules' width, on the same top line, apart from its neighbours, under a spawner whose
/// centre is over its inside. An empty `kinds` gives a layout without cups.
StageLayout MakeStageLayout(int stage, const StageLayoutRules& rules);

/// In an endless scene: on creation, reads the saved run (stage = completed stages + 1), makes
/// that stage's layout and builds it: a copy of the cup template per cup (scaled, with its
/// `precalculatedCupSquare` and `squareFactor` set to the layout's) and of the spawner template
/// per spawner (its ShapeSpawnStarter radius and the zone sprite under it sized to match).
/// Building on creation puts the cups in place before any component's first frame.
class InfinityStageBuilder : public engine::Component {
 public:
  std::vector<engine::TemplateRef> cupTemplates;  ///< largest first
  std::vector<glm::vec2> cupInsides;              ///< the inside of each, world units
  float cupWallThickness = 0.18f;
  float halfWidth = 2.65f;
  float cupTop = -2.4f;
  engine::TemplateRef spawnerTemplate;

  /// The stage built (1 until awake()).
  int Stage() const { return stage_; }
  StageLayoutRules Rules() const;

  void awake() override;

 private:
  int stage_ = 1;
};

}  // namespace cupful
