#pragma once
/// @file
/// Money on screen and the reward multiplier: MoneyText shows the money and follows every
/// change, MoneyBarHandler shows the money bar when a level ends, and MoneyMultiplierButton
/// offers, now and then, to multiply a win's area coins for watching a rewarded advertisement.

#include <string>

#include <glm/glm.hpp>

#include "core/game_state_machine.h"
#include "levels/player_db.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

namespace cupful {

class Ad;
class CupSquareCalculatorProvider;

/// On a UI Text with a RectTransform: shows the scene's money (never below 0) and widens
/// itself for long numbers: 242 units wide, 100 more from 1000 and 100 more from 10000; from
/// 100000 the font size becomes 80 (and stays so while the label lives).
class MoneyText : public engine::Component {
 public:
  /// Seconds (real time) a rise of the money takes to count up on the label, so a payment is
  /// seen being paid; 0 shows every value at once. A fall is always shown at once.
  float countUpSeconds = 0;

  /// Shows `newMoney`, counting up to it when it is a rise and countUpSeconds is set; called
  /// on every change of the money while enabled.
  void UpdateText(int newMoney);
  /// The value the label shows now (on its way to the money while counting up).
  int Shown() const { return shown_; }

  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  // Draws `value`: the width, the font size and the digits.
  void Draw(int value);

  engine::Ref<PlayerDB> playerDb;
  engine::Ref<engine::Text> textMesh;
  engine::Ref<engine::RectTransform> rectTransform;
  engine::SubscriptionToken token_ = 0;
  int shown_ = 0, from_ = 0, target_ = 0;
  double elapsed_ = 0;
  bool counting_ = false;
};

/// Shows the money bar when the level is won or lost.
class MoneyBarHandler : public GameStateListener {
 public:
  /// The money bar's scene object, authored inactive.
  engine::Ref<engine::SceneObject> moneyBar;

 protected:
  void OnGameWin() override;
  void OnGameLose() override;
};

/// On the multiplier button inside the win window. Each time the window opens it draws a
/// multiplier and counts the charge "MoneyMultiplierCharge" down; when the charge is spent and
/// the cups are filled enough it brings the button into view. A click asks for a rewarded
/// advertisement; at its end (whatever the result) the cups' area is paid again
/// (multiplier − 1) times and a new charge is drawn. Hidden means moved out of every view.
class MoneyMultiplierButton : public engine::Component {
 public:
  // --- Authored ---
  /// Bounds of the multiplier drawn for each win.
  int minMultiplier = 2, maxMultiplier = 3;
  /// The least filled share of the cups' required area (0 to 1) for which the button is offered.
  float minPercentage = 0.5f;
  /// Bounds of the number of further wins before the button may be offered again after a bonus.
  int minGapToShow = 2, maxGapToShow = 4;
  /// The button's label: the cups' coins and the multiplier ("3 coins x2").
  engine::Ref<engine::Text> multiplierText;

  static constexpr const char* MoneyMultiplierChargeKey = PlayerDB::MoneyMultiplierChargeKey;
  /// Where a hidden button is put (world position), out of every view.
  static constexpr float HiddenCoordinate = 99999.0f;

  /// The charge: wins still to pass before the button may be offered (may go below 0).
  int MoneyMultiplierCharge() const;
  void MoneyMultiplierCharge(int value);
  int CurrentMultiplier() const { return currentMultiplier; }
  /// The label: the whole coins of the cups' area and the multiplier ("3 coins x2").
  std::string MultiplierLabel() const;
  /// Whether the button is in view and takes a click.
  bool Offered() const { return offered_; }

  /// Counts the charge down and offers the button when it is spent and the cups are full enough.
  void CheckActivation();
  /// Brings the button into view and listens to its click.
  void Activate();
  /// The click: asks for the rewarded advertisement, once per offer.
  void WatchAd();
  /// Pays the bonus at the end of the advertisement.
  void Reward();
  /// Draws the charge until the next offer.
  void UpdateGap();

  void onEnable() override;

 private:
  void Hide();

  engine::Ref<CupSquareCalculatorProvider> squareProvider;
  engine::Ref<PlayerDB> playerDb;
  engine::Ref<Ad> ad;
  engine::Ref<engine::Button> button;
  glm::vec3 originalPosition{0.0f};
  int currentMultiplier = 1;
  bool offered_ = false;
  engine::SubscriptionToken clickToken_ = 0;
  engine::SubscriptionToken rewardToken_ = 0;
};

}  // namespace cupful
