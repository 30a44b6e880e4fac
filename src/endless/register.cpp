/*
 * Describes the endless mode's three components to the engine's component registry, so that scene
 * files can create them and fill in their fields. Each entry ties a name to a class, then lists
 * its fields with a help text or the other components it needs. The view and the stage builder are
 * set up through fields, while the manager has none and finds its partners in the scene when it
 * starts.
 */
#include "endless/register.h"

#include "core/game_state_machine.h"
#include "cups/win_rules.h"
#include "endless/infinity_mode.h"
#include "endless/stage_builder.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/registration.h"
#include "platform/ui/graphic.h"

namespace cupful {

void registerEndlessComponents() {
  // The function's own address is the key, so a repeated call returns here and adds nothing twice.
  if (!engine::ComponentRegistry::firstTime(&registerEndlessComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  r.add<InfinityModeView>("InfinityModeView")
      .field("winWindowScoreLabel", &InfinityModeView::winWindowScoreLabel, "Text showing \"Score: \" and the run's score")
      .field("winWindowStageLabel", &InfinityModeView::winWindowStageLabel, "Text showing \"Stage: \" and the stage")
      .field("spawnerStageLabel", &InfinityModeView::spawnerStageLabel,
             "World text showing \"Stage \" and the stage; without it neither stage label is written")
      .field("maxScoreLabel", &InfinityModeView::maxScoreLabel, "Text showing \"Max score: \" and the best score")
      .field("maxStageLabel", &InfinityModeView::maxStageLabel, "Text showing \"Max stage: \" and the furthest stage")
      .field("runOverScoreLabel", &InfinityModeView::runOverScoreLabel, "Lose window text showing \"Score: \" and the run's score")
      .field("runOverBestLabel", &InfinityModeView::runOverBestLabel,
             "Lose window text showing \"Best: \" and the best score (\"New best: \" when the run made it)");
  // These are the components the manager and its presenter look up in the scene. CheckFullLine is
  // looked up too but is not listed, since the presenter works without it.
  r.add<InfinityModeManager>("InfinityModeManager")
      .needs<InfinityModeView>()
      .needs<CupSquareCalculatorProvider>()
      .needs<GameStateMachine>();
  // The template lists are matched by index. Three cup templates with two insides give two kinds,
  // and a kind beyond the end of the wandering list is never chosen to wander. The order matters
  // as well: the layout makes a row of cups narrower by moving a cup to the next index.
  r.add<InfinityStageBuilder>("InfinityStageBuilder")
      .field("cupTemplates", &InfinityStageBuilder::cupTemplates, "Cup templates the stages use, largest first")
      .field("cupInsides", &InfinityStageBuilder::cupInsides, "The inside of each cup template, world units")
      .field("movingCupTemplates", &InfinityStageBuilder::movingCupTemplates,
             "The wandering copy of each cup template, in the same order (may be shorter)")
      .field("rockingCupTemplates", &InfinityStageBuilder::rockingCupTemplates,
             "The rocking copy of each cup template, in the same order (may be shorter)")
      .field("cupWallThickness", &InfinityStageBuilder::cupWallThickness, "Thickness of the cup templates' walls, world units")
      .field("halfWidth", &InfinityStageBuilder::halfWidth, "The cups, walls included, stay within this distance of x = 0")
      .field("cupTop", &InfinityStageBuilder::cupTop, "World y of every cup's top edge (the fill line lies above it)")
      .field("fillLineRoom", &InfinityStageBuilder::fillLineRoom, "The fill line's band starts this far over the cups' tops")
      .field("spawnerTemplate", &InfinityStageBuilder::spawnerTemplate, "The spawner placed over each cup");
}

}  // namespace cupful
