#pragma once
/// @file
/// Suggestions: help offered to a player who keeps losing a level, in a window that takes the
/// lose window's place every few attempts. A suggestion is bought with money or a rewarded
/// advertisement, remembered per level ("HintActivated" + level number) and applied again at
/// every later start of that level. Four kinds: a hint that reveals an object, "Fuller" that
/// passes a nearly full level, and two level purchases.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/pointer.h"

namespace engine {
class Text;
}

namespace cupful {

class Ad;
class BaseCupSquareCalculator;
class BaseSpawner;
class Level;
class LevelDB;
class LoseWindowHandler;
class PlayerDB;
class SceneLoader;

/// Base of the four kinds; at most one per level scene (everything finds it by type).
class Suggestion : public engine::Component {
 public:
  /// Price in money.
  int cost = 50;
  static constexpr const char* HintActivatedKey = "HintActivated";

  virtual std::string SuggestionName() const { return "Suggestion"; }
  /// False once bought or when the level is already completed; otherwise CanBeRelevant().
  bool IsRelevant();
  /// Buys and applies it: records the purchase for this level, logs "SuggestionActivation"
  /// with its "Type", then applies its effect.
  void Activate();
  bool IsActivated() const { return isActivated; }
  /// The keys a purchase marks in the same commit as its price: the purchase record, and the
  /// level's completion for the kinds that pass the level.
  std::vector<std::string> PurchaseMarks();

  /// Applies a purchase made in an earlier visit.
  void start() override;

 protected:
  virtual bool CanBeRelevant() { return true; }
  virtual void Effect() = 0;
  /// Whether Effect() marks the level completed.
  virtual bool PassesLevel() const { return false; }

  /// The scene's LevelDB and Level, found on first use.
  LevelDB* levelDb();
  Level* level();

 private:
  std::string Key();
  engine::Ref<LevelDB> levelDb_;
  engine::Ref<Level> level_;
  bool isActivated = false;
};

/// Reveals `hintObject` (authored inactive): where and how big to drop.
class Hint : public Suggestion {
 public:
  engine::Ref<engine::SceneObject> hintObject;
  std::string SuggestionName() const override { return "Hint"; }

 protected:
  void Effect() override;
};

/// A hint's ghost that tells the truth about the shape in hand: each kind of shape has its own
/// outline (`square`, `circle`, `triangle`, children authored at the size that kind needs), and
/// whenever a spawner of the scene makes a shape, only that kind's outline shows. Until the
/// first shape all three show, since the spawners pick the kind at random.
class GhostFollowsShape : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> square;
  engine::Ref<engine::SceneObject> circle;
  engine::Ref<engine::SceneObject> triangle;

  void onEnable() override;
  void onDisable() override;
  /// Shows the outline named like `shape` ("Square", "Circle", "Triangle"); all of them for any
  /// other name.
  void Show(const std::string& shape);

 private:
  std::vector<std::pair<engine::Ref<BaseSpawner>, uint64_t>> subscriptions_;
};

/// "Fuller": offered only after a loss in which the cups were filled at least to the threshold
/// share of their required area; passes the level.
class AtLeastFull : public Suggestion {
 public:
  /// 0 to 1.
  float cupAndShapesProportionThreshold = 0.8f;
  std::string SuggestionName() const override { return "Fuller"; }

 protected:
  bool CanBeRelevant() override;
  void Effect() override;
  bool PassesLevel() const override { return true; }

 private:
  std::vector<engine::Ref<BaseCupSquareCalculator>> squareCalculators;
};

/// Passes the level.
class LevelPurchaser : public Suggestion {
 public:
  std::string SuggestionName() const override { return "Level purchase"; }

 protected:
  void Effect() override;
  bool PassesLevel() const override { return true; }
};

/// Opens the suggestion window in place of the lose window on the losses where the scene's
/// suggestion is relevant and its turn has come: with attemptsToShow n, on the attempts
/// n, 2n + 1, 3n + 2… (every n + 1 attempts); with 0 on every loss.
class SuggestionWindowHandler : public GameStateListener {
 public:
  int attemptsToShow = 2;
  /// The window with the purchase buttons, authored inactive.
  engine::Ref<engine::SceneObject> suggestionWindow;
  static constexpr const char* OpenNumberKey = "OpenNumber";

  void SetAttempts(int n) { attemptsToShow = n; }
  int AttemptsToShow() const { return attemptsToShow; }
  /// The close control: back to the lose window.
  void Close();
  /// Keeps the lose window shut and opens the suggestion window in its place, after the lose
  /// window's own openDelay.
  void Open();
  bool IsTimeToOpen() const;

  void awake() override;

 protected:
  void OnGameLose() override;

 private:
  engine::Ref<LoseWindowHandler> loseWindowHandler;
  engine::Ref<Suggestion> suggestion;
  engine::Ref<LevelDB> levelDb_;
  engine::Ref<Level> level_;
  int openNumber = 1;
};

/// What both purchase buttons do after a purchase: reload the level (a hint), or go on to the
/// next level, or to the menu after the last one.
struct PurchaseNavigation {
  static void After(bool loadNextLevelAfterClick, SceneLoader* loader, const Level* level);
};

/// Buys the scene's suggestion with money. While the money does not cover the cost the button
/// shows as disabled, and a press on it says why in `reasonText`; nothing is bought.
class MoneySuggestionPurchaseOnClick : public ButtonListener, public engine::PointerClickHandler {
 public:
  bool loadNextLevelAfterClick = false;
  /// Shows the cost.
  engine::Ref<engine::Text> costText;
  /// Says why a press bought nothing (optional; empty until then).
  engine::Ref<engine::Text> reasonText;

  void start() override;
  void onDestroy() override;
  /// A press while the button is disabled: says how many coins are missing.
  void onPointerClick(const engine::PointerEvent& e) override;

 protected:
  void OnClick() override;

 private:
  // The button is enabled exactly when the money covers the cost.
  void Refresh(int money);
  void SayWhy(int money);
  engine::SubscriptionToken moneyToken_ = 0;
  engine::Ref<Suggestion> suggestion;
  engine::Ref<PlayerDB> playerDb;
  engine::Ref<SceneLoader> sceneLoader;
  engine::Ref<Level> level;
};

/// Buys the scene's suggestion with a rewarded advertisement: at its end, whatever the result.
class AdSuggestionPurchaseOnClick : public ButtonListener {
 public:
  bool loadNextLevelAfterClick = false;

 protected:
  void OnClick() override;

 private:
  engine::SubscriptionToken token_ = 0;
};

}  // namespace cupful

namespace Kite {

/// A level purchase whose window comes from the buy-level form template. Its attempts are
/// written into the form by the level builder (`cupful author levels`), not at run time.
class BuyLevel : public cupful::Suggestion {
 public:
  int _attemptsToShow = 2;
  std::string SuggestionName() const override { return "Level buy"; }

 protected:
  void Effect() override;
  bool PassesLevel() const override { return true; }
};

/// On the root of the buy-level form (GameData.buyLevelTemplate), beside its
/// SuggestionWindowHandler.
class BuyLevelForm : public engine::Component {
 public:
  void SetAttempts(int n);
};

}  // namespace Kite
