#pragma once
/// @file
/// The level-select grid: one button per level, made from the completed, current or closed
/// template by the stored progress, with the endless-mode button after the last level; the
/// label inside each button; and the pager focus that opens the grid on the player's page.

#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class PageView;
class Text;
}  // namespace engine

namespace cupful {

class LevelDB;

/// On the object that parents the level buttons (it must have no other children: the button
/// of level n sits at sibling position n − 1, which its label and its load button turn back
/// into n). Builds the buttons once, on its first frame, from the scene's LevelDB.
class LevelGrid : public engine::Component {
 public:
  /// Which template a level's button is made from.
  enum class ButtonKind { Completed, Current, Closed };

  engine::TemplateRef closedTemplate;     ///< a level that is not playable yet
  engine::TemplateRef currentTemplate;    ///< playable, not completed
  engine::TemplateRef completedTemplate;  ///< completed
  /// Buttons for levels 1, 2, … up to the largest whole number not above this value.
  double levelButtonNumber = 0;
  /// Adds the endless-mode button after the level buttons.
  bool SpawnInfinity = false;
  engine::TemplateRef InfinityTemplate;
  /// Shows every level with the completed template, whatever the stored progress.
  bool openAllLevels = false;

  /// More buttons than this are not made (a mistyped levelButtonNumber must not hang the menu).
  static constexpr int MaxButtons = 1000;

  /// How many level buttons the grid makes (levelButtonNumber cut to a whole number, from 0 to
  /// MaxButtons).
  int ButtonCount() const;
  /// The template kind of level n's button: completed when level n is completed (or every
  /// level is open), current when n is 1 or level n − 1 is completed, closed otherwise.
  /// Without a LevelDB nothing counts as completed.
  ButtonKind KindOf(int levelNumber) const;

  /// Finds the scene's LevelDB (a warning when there is none: the grid then shows no
  /// progress), then makes the buttons and the endless button as the grid's last children.
  void start() override;

 private:
  const engine::TemplateRef& TemplateOf(ButtonKind kind) const;
  engine::Ref<LevelDB> levelDb;
};

/// On the text inside a level button template: on its first frame the text becomes the level
/// number (the button's sibling position + IndexOffset), the label of level 20 takes
/// `characterSpacing20`, and entry n of `customPositions`, when there is one, becomes the
/// label's local position (entry 0 is never used).
class LevelButtonText : public engine::Component {
 public:
  static constexpr int IndexOffset = 1;

  std::vector<glm::vec2> customPositions;
  float characterSpacing20 = 0;

  void start() override;

 private:
  engine::Ref<engine::Text> textMesh;
};

/// On the level grid's object, after its LevelGrid: on its first frame, turns `pageView` to the
/// page of the level (or the endless mode) the player has just left, when the menu was loaded
/// from one; otherwise to the page holding the first level that is open and not completed (the
/// last page, with the endless button, once every level is completed), so the menu opens where
/// the player is.
class LevelGridFocus : public engine::Component {
 public:
  engine::Ref<engine::PageView> pageView;

  void start() override;
};

}  // namespace cupful
