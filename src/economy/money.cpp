/*
 * Draws the player's money and runs the bonus offer that a rewarded advertisement pays. Money
 * values come from PlayerDB's MoneyChanged event and are drawn at once or, for a rise, over
 * several update() calls. The bonus button makes one pass per enabling: the stored charge drops by
 * one, and a spent charge with full enough cups brings the button into view. A click then
 * subscribes Reward() to the end of the advertisement, and Reward() pays, draws a new charge and
 * hides the button. The charge lives in the preference store, so it outlasts the component.
 */
#include "economy/money.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "cups/win_rules.h"
#include "economy/advertising.h"
#include "levels/number_format.h"
#include "levels/player_db.h"
#include "levels/prefs.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "util/math_utils.h"

namespace cupful {

// ------------------------------------------------------------------ MoneyText

void MoneyText::onEnable() {
  playerDb = scene().find<PlayerDB>();
  textMesh = getComponent<engine::Text>();
  rectTransform = getComponent<engine::RectTransform>();
  if (!textMesh || !rectTransform)
    engine::Log::warning("MoneyText on '" + gameObject().name() + "': needs a Text and a RectTransform on its object");
  PlayerDB* db = playerDb.get();
  if (!db) {
    warnMissing(*this, "MoneyText", "PlayerDB");
    return;
  }
  token_ = db->MoneyChanged.subscribe(this, [this](int money) { UpdateText(money); });
  // What the money is when the label appears is shown at once; only later rises count up.
  counting_ = false;
  shown_ = target_ = db->Money();
  Draw(shown_);
}

void MoneyText::onDisable() {
  if (PlayerDB* db = playerDb.get()) db->MoneyChanged.unsubscribe(token_);
  token_ = 0;
}

void MoneyText::UpdateText(int newMoney) {
  target_ = newMoney;
  // The comparison is with the number on screen, not with the old target. If the label shows 40 on
  // its way to 100 and 60 arrives, it counts on from 40 to 60; a value of 40 or less ends the
  // count and is drawn directly.
  if (countUpSeconds > 0 && newMoney > shown_) {
    from_ = shown_;
    elapsed_ = 0;
    counting_ = true;
    return;
  }
  counting_ = false;
  shown_ = newMoney;
  Draw(newMoney);
}

void MoneyText::update() {
  if (!counting_) return;
  // Unscaled time keeps the count running even while game time is slowed or stopped.
  elapsed_ += engine().time().unscaledDeltaTime();
  const double share = std::min(1.0, elapsed_ / countUpSeconds);
  // From 100 to 150 with 0.5 of 2 seconds gone, the share is 0.25 and 12.5 rounds to 13, so 113 is
  // shown. The difference is taken in double, where two distant ints cannot overflow.
  shown_ = from_ + static_cast<int>(std::lround((static_cast<double>(target_) - from_) * share));
  if (share >= 1) {
    shown_ = target_;
    counting_ = false;
  }
  Draw(shown_);
}

// Runs for each step of a count, so the width follows the number shown and not the money itself:
// counting from 900 to 1200, the label grows from 242 to 342 units when it reaches 1000.
void MoneyText::Draw(int newMoney) {
  if (engine::RectTransform* r = rectTransform.get()) {
    float width = 242;
    if (newMoney >= 1000) {
      width += 100;
      if (newMoney >= 10000) {
        width += 100;
        if (newMoney >= 100000)
          if (engine::Text* t = textMesh.get()) t->fontSize = 80;
      }
    }
    r->sizeDelta = {width, 0};
  }
  if (engine::Text* t = textMesh.get()) t->text = std::to_string(std::max(newMoney, 0));
}

// ------------------------------------------------------------------ MoneyBarHandler

void MoneyBarHandler::OnGameWin() {
  if (engine::SceneObject* bar = moneyBar.get()) bar->setActive(true);
}

void MoneyBarHandler::OnGameLose() { OnGameWin(); }

// ------------------------------------------------------------------ MoneyMultiplierButton

int MoneyMultiplierButton::MoneyMultiplierCharge() const {
  engine::PrefStore* prefs = levelPrefs(engine(), "MoneyMultiplierButton");
  // Without a store the charge reads 0 each time, so CheckActivation() counts to -1 and the filled
  // share alone decides.
  if (!prefs) return 0;
  // Hand-written values far out of range read as a bound, so counting down can't overflow.
  return static_cast<int>(std::clamp<std::int64_t>(prefs->getInt(MoneyMultiplierChargeKey, 0), -1000000000, 1000000000));
}

void MoneyMultiplierButton::MoneyMultiplierCharge(int value) {
  if (engine::PrefStore* prefs = levelPrefs(engine(), "MoneyMultiplierButton")) prefs->setInt(MoneyMultiplierChargeKey, value);
}

void MoneyMultiplierButton::onEnable() {
  squareProvider = scene().find<CupSquareCalculatorProvider>();
  playerDb = scene().find<PlayerDB>();
  ad = scene().find<Ad>();
  button = getComponent<engine::Button>();
  if (!squareProvider) warnMissing(*this, "MoneyMultiplierButton", "CupSquareCalculatorProvider");
  if (!playerDb) warnMissing(*this, "MoneyMultiplierButton", "PlayerDB");
  if (!ad) warnMissing(*this, "MoneyMultiplierButton", "Ad");
  if (!button) engine::Log::warning("MoneyMultiplierButton on '" + gameObject().name() + "': no Button on its object");

  originalPosition = transform().position();
  // Hidden is the starting state, and CheckActivation() at the end may undo it. That call uses the
  // provider found above, so it has to stay after the lookups.
  Hide();
  currentMultiplier = MathUtils::Random(minMultiplier, maxMultiplier);
  if (engine::Text* t = multiplierText.get()) t->text = MultiplierLabel();
  CheckActivation();
}

std::string MoneyMultiplierButton::MultiplierLabel() const {
  // Names what is multiplied: the whole coins of the cups' area, which the bonus pays again.
  const CupSquareCalculatorProvider* provider = squareProvider.get();
  const float area = provider ? provider->ShapesSquare() : 0.0f;
  // Converting NaN or a float beyond int's range is undefined, so such areas are turned into 0
  // coins before the cast. An area of 1.8 with multiplier 3 gives "1 coin x3".
  const int coins = std::isfinite(area) && area > 0 && area < 1e9f ? static_cast<int>(area) : 0;
  return std::to_string(coins) + (coins == 1 ? " coin x" : " coins x") + std::to_string(currentMultiplier);
}

void MoneyMultiplierButton::Hide() {
  transform().setPosition({HiddenCoordinate, HiddenCoordinate, 0.0f});
  offered_ = false;
}

void MoneyMultiplierButton::CheckActivation() {
  const int charge = MoneyMultiplierCharge() - 1;
  MoneyMultiplierCharge(charge);
  // A drawn charge of 3 is stored as 2, 1 and 0 on the next three enablings, and the third one may
  // offer. After that it stays spent, falling below 0, until Reward() draws a new one.
  if (charge > 0) return;
  const CupSquareCalculatorProvider* provider = squareProvider.get();
  // A missing provider gives 0 here, so the test for a positive area also guards the use of
  // provider behind it.
  const float required = provider ? provider->CupsSquare() : 0;
  // Without any required area there is no share to judge: no offer.
  if (required > 0 && provider->ShapesSquare() / required >= minPercentage) Activate();
}

void MoneyMultiplierButton::Activate() {
  transform().setPosition(originalPosition);
  offered_ = true;
  if (engine::Button* b = button.get()) {
    // Dropping the earlier subscription first means that a repeated Activate() still leads to one
    // WatchAd() per click.
    b->clicked.unsubscribe(clickToken_);
    clickToken_ = b->clicked.subscribe(this, [this] { WatchAd(); });
  }
  ad = scene().find<Ad>();
}

void MoneyMultiplierButton::WatchAd() {
  if (engine::Button* b = button.get()) b->clicked.unsubscribe(clickToken_);
  clickToken_ = 0;
  Ad* a = ad.get();
  if (!a) {
    warnMissing(*this, "MoneyMultiplierButton", "Ad");
    return;
  }
  a->AdFinished.unsubscribe(rewardToken_);
  // Subscribed before the request below, so the end is heard however soon it comes.
  rewardToken_ = a->AdFinished.subscribe(this, [this] { Reward(); });
  a->Init();
  a->WatchRewardedAd();
}

void MoneyMultiplierButton::Reward() {
  const CupSquareCalculatorProvider* provider = squareProvider.get();
  // An area of 3.7 with multiplier 3 gives 7.4: 7 coins are paid, while the analytics event
  // reports the uncut 7.4.
  float bonus = (provider ? provider->ShapesSquare() : 0.0f) * static_cast<float>(currentMultiplier - 1);
  if (!std::isfinite(bonus)) bonus = 0;
  if (PlayerDB* db = playerDb.get()) {
    // Cut toward zero, and kept within an int.
    const double whole = std::trunc(static_cast<double>(bonus));
    if (whole > 0) db->AddMoney(whole < INT_MAX ? static_cast<long long>(whole) : INT_MAX);
  }
  if (engine::Analytics* analytics = engine().get<engine::Analytics>())
    analytics->logEvent("MultiplyMoney", engine::AnalyticsProperties{{"Reward", FloatAsShortestDouble(bonus)}});
  UpdateGap();
  Hide();
  // AdFinished is raised for later advertisements too, so without this each of them would pay the
  // bonus again.
  if (Ad* a = ad.get()) a->AdFinished.unsubscribe(rewardToken_);
  rewardToken_ = 0;
}

void MoneyMultiplierButton::UpdateGap() { MoneyMultiplierCharge(MathUtils::Random(minGapToShow, maxGapToShow)); }

}  // namespace cupful
