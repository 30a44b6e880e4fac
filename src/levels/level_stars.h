#pragma once
/// @file
/// Stars for a win: the rule (presses against the level's par), the component that awards them
/// when the level is won and keeps the best in LevelDB, and the rows of three stars on the win
/// window and on the level grid's buttons.

#include <string>
#include <vector>

#include "core/game_state_machine.h"
#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Graphic;
class Text;
}  // namespace engine

namespace cupful {

/// The most stars a win earns.
inline constexpr int MaxStars = 3;
/// Presses over par that still earn two stars.
inline constexpr int TwoStarSlack = 2;

/// Stars for a win in `presses` presses of a level whose par is `par`: 3 at or under par, 2
/// within par + 2, 1 for any other win; 0 when the level has no par (par 0 or less).
int StarsForWin(int presses, int par);

/// In a level's systems: when the level is won, counts the presses that made shapes (the spawn
/// starters' taps and holds), rates them against the level's par (LevelsData) and records the
/// stars with LevelDB, which keeps the best. A scene without a Level (the endless mode) earns
/// none, silently.
class LevelStars : public GameStateListener {
 public:
  /// The stars of this scene's win; 0 before a win or without a par.
  int Stars() const { return stars_; }
  /// The presses counted at the win.
  int Presses() const { return presses_; }
  /// The level's par (0: none).
  int Par() const { return par_; }

 protected:
  void OnGameWin() override;

 private:
  int stars_ = 0, presses_ = 0, par_ = 0;
};

/// A row of three stars: the earned ones take `earnedColor`, the rest `emptyColor`. Each star
/// is a graphic (a text holding a star glyph, or an image); shown animated, every star's
/// TweenList tweens with id `popId` restart (their delays make the stars pop in one by one).
class StarRow : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Graphic>> stars;
  engine::Color earnedColor = engine::Color::hex(0xf2b33d);
  engine::Color emptyColor = engine::Color::hex(0xffffff, 0.2f);
  std::string popId = "Earn";

  /// Colours the first `earned` stars as earned and the others as empty (`earned` is clamped
  /// to 0..the row's length); with `animate`, plays the stars' pop.
  void Show(int earned, bool animate);
};

/// On the win window's star row (beside its StarRow): when the window opens, shows the stars of
/// the win with their pop and writes the presses against par into `caption`. Hides the row
/// when the win earned none (a level without a par).
class WinStarsView : public engine::Component {
 public:
  engine::Ref<engine::Text> caption;

  void start() override;
};

/// On a completed level button's star row (beside its StarRow): shows the best stars recorded
/// for the button's level (its parent's sibling position + 1), read from the scene's LevelDB.
class LevelButtonStars : public engine::Component {
 public:
  void start() override;
};

}  // namespace cupful
