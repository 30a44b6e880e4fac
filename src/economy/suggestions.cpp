/*
 * Offers a way past a lost level and carries out its purchase. A loss reaches
 * SuggestionWindowHandler, which opens its window in place of the lose window if the scene's
 * suggestion is relevant and enough attempts have been made. The purchase buttons pay with money
 * in one store commit or wait for an advertisement to end; both then call Activate(), which stores
 * a mark for the level and applies the kind's Effect(), and PurchaseNavigation chooses the next
 * scene. On a later visit to the level, start() finds the mark and activates the suggestion again.
 */
#include "economy/suggestions.h"

#include <algorithm>
#include <cstdint>

#include "cups/cup_calculators.h"
#include "economy/advertising.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/player_db.h"
#include "levels/prefs.h"
#include "levels/scene_loader.h"
#include "levels/windows.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "shapes/spawner.h"

namespace cupful {

namespace {

// Without a Level the number is 0, and the preference keys built from it then end in 0.
int levelNumberOf(const Level* level) { return level ? level->LevelNumber() : 0; }

}  // namespace

// ------------------------------------------------------------------ Suggestion

LevelDB* Suggestion::levelDb() {
  // Found on first use, so callers need not wait for start(). While the scene has none, each call
  // searches again.
  if (!levelDb_) levelDb_ = scene().find<LevelDB>();
  return levelDb_.get();
}

Level* Suggestion::level() {
  if (!level_) level_ = scene().find<Level>();
  return level_.get();
}

// The key names the level but not the kind of suggestion, so a level has a single mark whichever
// kind it offers.
std::string Suggestion::Key() { return HintActivatedKey + std::to_string(levelNumberOf(level())); }

void Suggestion::start() {
  if (!levelDb()) warnMissing(*this, SuggestionName().c_str(), "LevelDB");
  if (!level()) warnMissing(*this, SuggestionName().c_str(), "Level");
  engine::PrefStore* prefs = levelPrefs(engine(), "Suggestion");
  // The presence of the key is what counts, not its value. This also completes a purchase that was
  // cut off after Spend() had stored the marks but before Activate() ran.
  if (prefs && prefs->hasKey(Key())) Activate();
}

bool Suggestion::IsRelevant() {
  if (isActivated) return false;
  // Without a LevelDB this test is passed over and the kind decides alone.
  if (LevelDB* db = levelDb(); db && db->IsCurrentLevelCompleted()) return false;
  return CanBeRelevant();
}

std::vector<std::string> Suggestion::PurchaseMarks() {
  std::vector<std::string> marks{Key()};
  // For a kind that passes the level, level 7 yields two keys: HintActivatedKey and
  // LevelCompletedKey, each followed by 7. Storing both with the price means that the level stays
  // passed even if Effect() never runs.
  if (PassesLevel()) marks.push_back(LevelDB::LevelCompletedKey + std::to_string(levelNumberOf(level())));
  return marks;
}

void Suggestion::Activate() {
  // A purchase by advertisement involves no Spend(), so the mark has to be written here as well.
  if (engine::PrefStore* prefs = levelPrefs(engine(), "Suggestion")) prefs->setInt(Key(), 1);
  isActivated = true;
  if (engine::Analytics* analytics = engine().get<engine::Analytics>())
    analytics->logEvent("SuggestionActivation", engine::AnalyticsProperties{{"Type", SuggestionName()}});
  Effect();
}

// ------------------------------------------------------------------ the kinds

void Hint::Effect() {
  if (engine::SceneObject* o = hintObject.get()) o->setActive(true);
}

void GhostFollowsShape::onEnable() {
  // Only spawners present at this moment are followed. Each token is kept with its spawner,
  // because onDisable() must hand it back to the event it came from.
  for (BaseSpawner* s : scene().findAll<BaseSpawner>())
    subscriptions_.emplace_back(engine::Ref<BaseSpawner>(s), s->ObjectSpawned.subscribe(this, [this](engine::SceneObject* o) {
      if (o) Show(o->name());
    }));
}

void GhostFollowsShape::onDisable() {
  for (auto& [spawner, token] : subscriptions_)
    if (BaseSpawner* s = spawner.get()) s->ObjectSpawned.unsubscribe(token);
  subscriptions_.clear();
}

void GhostFollowsShape::Show(const std::string& shape) {
  // Names must match exactly. "Circle" leaves just the circle's outline on, while a name outside
  // these three turns on every outline that is set.
  const bool known = shape == "Square" || shape == "Circle" || shape == "Triangle";
  const std::pair<engine::SceneObject*, const char*> outlines[] = {
      {square.get(), "Square"}, {circle.get(), "Circle"}, {triangle.get(), "Triangle"}};
  for (const auto& [outline, name] : outlines)
    if (outline) outline->setActive(!known || shape == name);
}

bool AtLeastFull::CanBeRelevant() {
  squareCalculators.clear();
  double filled = 0, required = 0;
  for (BaseCupSquareCalculator* cup : scene().findAll<BaseCupSquareCalculator>()) {
    squareCalculators.emplace_back(cup);
    const double need = static_cast<double>(cup->precalculatedCupSquare) * cup->squareFactor;
    required += need;
    // Capping each cup at its own need stops an overfull cup from making up for an empty one. With
    // two cups needing 10 each and holding 15 and 5, the filled area is 10 + 5, a share of 0.75
    // and not 1.
    filled += std::min(static_cast<double>(cup->ShapesSquare()), need);
  }
  // Without any required area there is nothing to be nearly full. The share is compared as a
  // float, like the threshold, so a share written as the threshold itself (0.8) reaches it.
  return required > 0 && static_cast<float>(filled / required) >= cupAndShapesProportionThreshold;
}

void AtLeastFull::Effect() {
  if (LevelDB* db = levelDb()) db->SetCurrentLevelCompleted();
}

void LevelPurchaser::Effect() {
  if (LevelDB* db = levelDb()) db->SetCurrentLevelCompleted();
}

// ------------------------------------------------------------------ SuggestionWindowHandler

void SuggestionWindowHandler::awake() {
  loseWindowHandler = scene().find<LoseWindowHandler>();
  suggestion = scene().find<Suggestion>();
  levelDb_ = scene().find<LevelDB>();
  level_ = scene().find<Level>();
  if (!loseWindowHandler) warnMissing(*this, "SuggestionWindowHandler", "LoseWindowHandler");
  if (!suggestion) warnMissing(*this, "SuggestionWindowHandler", "Suggestion");
  if (!levelDb_) warnMissing(*this, "SuggestionWindowHandler", "LevelDB");
  if (!level_) warnMissing(*this, "SuggestionWindowHandler", "Level");
  // An absent key gives 1, the first opening. The lower bound matters because a stored 0 would put
  // the limit in IsTimeToOpen() at -1, which even 0 attempts reach.
  if (engine::PrefStore* prefs = levelPrefs(engine(), "SuggestionWindowHandler"))
    openNumber = static_cast<int>(std::clamp<std::int64_t>(
        prefs->getInt(OpenNumberKey + std::to_string(levelNumberOf(level_.get())), 1), 1, 1000000000));
}

bool SuggestionWindowHandler::IsTimeToOpen() const {
  if (attemptsToShow == 0) return true;
  const LevelDB* db = levelDb_.get();
  const std::int64_t attempts = db ? db->GetCurrentLevelAttempts() : 0;
  // With attemptsToShow at 2 the limits are 2, 5 and 8 attempts for openings 1, 2 and 3. Comparing
  // with >= keeps an opening due if its limit went by while the suggestion was not relevant. The
  // 64-bit product has room for the largest openNumber.
  return attempts >= static_cast<std::int64_t>(openNumber) * (static_cast<std::int64_t>(attemptsToShow) + 1) - 1;
}

void SuggestionWindowHandler::OnGameLose() {
  Suggestion* s = suggestion.get();
  if (!s || !s->IsRelevant() || !IsTimeToOpen()) return;
  Open();
  // Only the stored number moves on; openNumber keeps its value until the next awake() reads it.
  if (engine::PrefStore* prefs = levelPrefs(engine(), "SuggestionWindowHandler"))
    prefs->setInt(OpenNumberKey + std::to_string(levelNumberOf(level_.get())), static_cast<std::int64_t>(openNumber) + 1);
}

void SuggestionWindowHandler::Open() {
  LoseWindowHandler* lose = loseWindowHandler.get();
  if (lose) {
    lose->canOpen = false;
    lose->CloseLoseWindow();
  }
  // The window comes when the lose window would have: after the end of the level has played.
  auto open = [this] {
    if (engine::SceneObject* w = suggestionWindow.get()) w->setActive(true);
    else engine::Log::warning("SuggestionWindowHandler on '" + gameObject().name() + "': no suggestionWindow to open");
  };
  if (lose && lose->openDelay > 0) callAfter(lose->openDelay, open);
  else open();
}

void SuggestionWindowHandler::Close() {
  if (engine::SceneObject* w = suggestionWindow.get()) w->setActive(false);
  if (LoseWindowHandler* lose = loseWindowHandler.get()) {
    // Open() lowered canOpen, so it is raised again before the lose window is asked to take its
    // turn.
    lose->canOpen = true;
    lose->OpenLoseWindow();
  }
}

// ------------------------------------------------------------------ purchases

void PurchaseNavigation::After(bool loadNextLevelAfterClick, SceneLoader* loader, const Level* level) {
  if (!loader) {
    engine::Log::warning("Suggestion purchase: the scene has no SceneLoader; staying here");
    return;
  }
  // Level 4 leads to level 5 unless it is the last. An unknown level gives no number to count
  // from, so it goes to the main menu like the last one.
  if (!loadNextLevelAfterClick) loader->ReloadCurrentScene();
  else if (!level || level->IsLast()) loader->LoadMainMenu();
  else loader->LoadLevel(level->LevelNumber() + 1);
}

void MoneySuggestionPurchaseOnClick::start() {
  suggestion = scene().find<Suggestion>();
  playerDb = scene().find<PlayerDB>();
  sceneLoader = scene().find<SceneLoader>();
  level = scene().find<Level>();
  if (!suggestion) warnMissing(*this, "MoneySuggestionPurchaseOnClick", "Suggestion");
  if (!playerDb) warnMissing(*this, "MoneySuggestionPurchaseOnClick", "PlayerDB");
  if (engine::Text* t = costText.get(); t && suggestion) t->text = std::to_string(suggestion->cost);
  if (PlayerDB* db = playerDb.get()) {
    // The event reports changes only, hence the direct Refresh() after it for the present amount.
    // The subscription lasts until onDestroy().
    moneyToken_ = db->MoneyChanged.subscribe(this, [this](int money) { Refresh(money); });
    Refresh(db->Money());
  }
}

void MoneySuggestionPurchaseOnClick::onDestroy() {
  if (PlayerDB* db = playerDb.get()) db->MoneyChanged.unsubscribe(moneyToken_);
  moneyToken_ = 0;
}

void MoneySuggestionPurchaseOnClick::Refresh(int money) {
  const Suggestion* s = suggestion.get();
  if (engine::Button* b = button.get(); b && s) b->setInteractable(money >= s->cost);
}

void MoneySuggestionPurchaseOnClick::SayWhy(int money) {
  const Suggestion* s = suggestion.get();
  engine::Text* t = reasonText.get();
  if (!s || !t || money >= s->cost) return;
  // A price of 50 with 30 in hand reads "20 more needed".
  t->text = "Not enough coins: " + std::to_string(s->cost - money) + " more needed";
}

void MoneySuggestionPurchaseOnClick::onPointerClick(const engine::PointerEvent&) {
  const engine::Button* b = button.get();
  // Deals only with presses on a button that is switched off. Those on a live button are left to
  // OnClick(), which gives the reason itself when Spend() refuses.
  if (b && !b->interactable) {
    if (PlayerDB* db = playerDb.get()) SayWhy(db->Money());
  }
}

void MoneySuggestionPurchaseOnClick::OnClick() {
  Suggestion* s = suggestion.get();
  PlayerDB* db = playerDb.get();
  if (!s || !db) return;
  // The price and the purchase are one commit, checked against the money in the store: a
  // kill keeps both or neither, and another copy of the game cannot spend the same coins.
  if (!db->Spend(s->cost, s->PurchaseMarks())) {
    // Not enough in the store (another copy of the game may have spent it): nothing is bought.
    const int money = db->Money();
    Refresh(money);
    SayWhy(money);
    return;
  }
  // This has to come before the navigation, which may replace the scene that Effect() works on.
  s->Activate();
  PurchaseNavigation::After(loadNextLevelAfterClick, sceneLoader.get(), level.get());
}

void AdSuggestionPurchaseOnClick::OnClick() {
  SceneLoader* loader = scene().find<SceneLoader>();
  Level* level = scene().find<Level>();
  Suggestion* suggestion = scene().find<Suggestion>();
  Ad* ad = scene().find<Ad>();
  if (!ad || !suggestion) {
    warnMissing(*this, "AdSuggestionPurchaseOnClick", ad ? "Suggestion" : "Ad");
    return;
  }
  // One purchase per click: a second click before the end replaces the first subscription.
  ad->AdFinished.unsubscribe(token_);
  // The callback holds Refs and checks each one when it runs, because these objects may be gone by
  // the time the advertisement ends. It is subscribed before the request so that the end is not
  // missed.
  token_ = ad->AdFinished.subscribe(this, [this, s = engine::Ref<Suggestion>(suggestion), l = engine::Ref<SceneLoader>(loader),
                                          lv = engine::Ref<Level>(level)] {
    if (Suggestion* bought = s.get()) bought->Activate();
    PurchaseNavigation::After(loadNextLevelAfterClick, l.get(), lv.get());
  });
  ad->WatchRewardedAd();
}

}  // namespace cupful

namespace Kite {

void BuyLevel::Effect() {
  if (cupful::LevelDB* db = levelDb()) db->SetCurrentLevelCompleted();
}

void BuyLevelForm::SetAttempts(int n) {
  // Nothing is kept here: the number goes straight to the handler on the same object, and without
  // one it is dropped with a warning.
  if (auto* handler = getComponent<cupful::SuggestionWindowHandler>()) handler->SetAttempts(n);
  else engine::Log::warning("BuyLevelForm on '" + gameObject().name() + "': no SuggestionWindowHandler on its object");
}

}  // namespace Kite
