/*
 * Carries the endless run's score and stage count from one scene to the next by turning scene
 * events into changes of one record. The manager loads the record into the model, then builds the
 * presenter, which subscribes to the scene and fills the labels. Score changes then pass through
 * the presenter to the model and on to the labels, while a win or a loss alters the record and
 * marks the stage as ended. Postgame and application quit save only when that mark is set. On a
 * loss the result is shown first, then the run's totals are cleared, and the save comes last.
 */
#include "endless/infinity_mode.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/game_state_machine.h"
#include "cups/win_rules.h"
#include "platform/log/log.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/save_store.h"
#include "platform/ui/graphic.h"

namespace cupful {

// ---------------------------------------------------------------- InfinityModeData

InfinityModeData InfinityModeData::AtStage(int stage) {
  InfinityModeData d;
  // The stage played is one more than the stages won, so stage 5 gives 4 in both counts. Stage 0
  // gives 0, and 1000002 is held at 1000000.
  d.completedLevels = d.maxCompletedLevels = std::clamp(stage - 1, 0, kMaxStages);
  return d;
}

// FromJson looks up these same four keys and requires each of them, so renaming one here alone
// makes every newly saved record unreadable.
nlohmann::json InfinityModeData::ToJson() const {
  return {{"score", score}, {"completedLevels", completedLevels}, {"maxScore", maxScore},
          {"maxCompletedLevels", maxCompletedLevels}};
}

bool InfinityModeData::FromJson(const nlohmann::json& j, InfinityModeData& out, std::string& problem) {
  if (!j.is_object()) {
    problem = "it is not an object";
    return false;
  }
  InfinityModeData d;
  // Whole numbers pass as well, so a stored 12 reads as 12.0.
  auto real = [&](const char* name, double& field) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
      problem = std::string("\"") + name + "\" is not a finite number";
      return false;
    }
    field = it->get<double>();
    return true;
  };
  auto count = [&](const char* name, int& field) {
    auto it = j.find(name);
    // Parsed text gives an unsigned value for 4, while ToJson builds a signed one from an int, so
    // both forms are accepted. A 4.0 is a real number and is refused.
    const bool whole = it != j.end() && (it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0));
    // The range is checked in 64 bits before the cast to int, so 4294967297 is refused instead of
    // wrapping to 1. Negative values have already failed `whole`, so the unsigned read can't wrap
    // either.
    if (!whole || it->get<uint64_t>() > static_cast<uint64_t>(kMaxStages)) {
      problem = std::string("\"") + name + "\" is not a whole number from 0 to " + std::to_string(kMaxStages);
      return false;
    }
    field = static_cast<int>(it->get<uint64_t>());
    return true;
  };
  if (!real("score", d.score) || !count("completedLevels", d.completedLevels) || !real("maxScore", d.maxScore) ||
      !count("maxCompletedLevels", d.maxCompletedLevels))
    return false;
  // Copied only after all four fields have passed, so a refused record leaves `out` untouched.
  out = d;
  return true;
}

std::optional<InfinityModeData> ReadInfinityModeData(const engine::SaveStore* store, std::string* problem) {
  if (!store || !store->exists(InfinityModeData::Key)) return std::nullopt;
  const std::optional<nlohmann::json> stored = store->load(InfinityModeData::Key);
  // This reason stands when load() returns nothing. When there is a value, FromJson replaces it
  // with the name of the first field that failed.
  std::string why = "it is not valid JSON";
  InfinityModeData d;
  if (stored && InfinityModeData::FromJson(*stored, d, why)) return d;
  if (problem) *problem = why;
  return std::nullopt;
}

// ---------------------------------------------------------------- InfinityModeModel

InfinityModeModel::InfinityModeModel(engine::SaveStore* store) : store_(store) { LoadData(); }

void InfinityModeModel::LoadData() {
  Data = InfinityModeData{};
  if (!store_) {
    engine::Log::warning("InfinityModeModel: no save-game store; the endless record lives in memory only");
    return;
  }
  std::string problem;
  if (std::optional<InfinityModeData> d = ReadInfinityModeData(store_, &problem)) Data = *d;
  else if (problem.empty()) engine::Log::info("InfinityModeModel: no saved record yet; the run starts from zero");
  else engine::Log::warning("InfinityModeModel: the saved record is not usable (" + problem + "); the run starts from zero");
}

void InfinityModeModel::SaveData() {
  if (store_) store_->save(InfinityModeData::Key, Data.ToJson());
}

// `delta` may be negative. From score 10 and maximum 10, -3 gives 7 and 10, then +5 gives 12 and
// 12.
void InfinityModeModel::AddPoints(double delta) {
  Data.score += delta;
  Data.maxScore = std::max(Data.score, Data.maxScore);
}

void InfinityModeModel::IncreaseLevel() {
  // Stopping at the cap keeps the count within what FromJson accepts. One more would make the
  // whole saved record, best score included, unusable at the next load.
  if (Data.completedLevels < InfinityModeData::kMaxStages) ++Data.completedLevels;
  Data.maxCompletedLevels = std::max(Data.completedLevels, Data.maxCompletedLevels);
}

void InfinityModeModel::ResetAll() {
  Data.score = 0;
  Data.completedLevels = 0;
}

// ---------------------------------------------------------------- InfinityModeView

std::string InfinityModeView::FormatScore(double score) {
  if (!std::isfinite(score)) return "0";
  // nearbyint rounds in the current mode, which is to nearest with halves to even unless
  // somebody changed it; say so rather than rely on it.
  const int mode = std::fegetround();
  // The rounding mode belongs to the whole thread, so it is set just for this call and then put
  // back. 12.5 becomes 12 and 13.5 becomes 14.
  std::fesetround(FE_TONEAREST);
  double whole = std::nearbyint(score);
  std::fesetround(mode);
  // -0.3 rounds to -0.0, which compares equal to 0, so the assignment drops the sign.
  if (whole == 0) whole = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  return buf;
}

namespace {
void show(engine::Text* label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

void InfinityModeView::UpdateScore(double newScore) { show(winWindowScoreLabel.get(), "Score: " + FormatScore(newScore)); }

void InfinityModeView::UpdateStage(int stage) {
  engine::TextMesh* spawner = spawnerStageLabel.get();
  engine::Text* window = winWindowStageLabel.get();
  if (!spawner || !window) return;
  // Widened before adding 1, so the largest int can't overflow.
  const std::string n = std::to_string(static_cast<long long>(stage) + 1);
  spawner->text = "Stage " + n;
  window->text = "Stage: " + n;
}

void InfinityModeView::UpdateMaxScore(double newMaxScore) {
  show(maxScoreLabel.get(), "Max score: " + FormatScore(newMaxScore));
}

void InfinityModeView::UpdateMaxStage(int maxStage) {
  show(maxStageLabel.get(), "Max stage: " + std::to_string(static_cast<long long>(maxStage) + 1));
}

void InfinityModeView::ShowRunOver(double score, double best, bool newBest) {
  show(runOverScoreLabel.get(), "Score: " + FormatScore(score));
  show(runOverBestLabel.get(), (newBest ? "New best: " : "Best: ") + FormatScore(best));
}

// ---------------------------------------------------------------- InfinityModePresenter

namespace {
void warnMissing(const engine::Component& owner, const char* type, const char* what) {
  engine::Log::warning("InfinityModePresenter of the InfinityModeManager on '" + owner.gameObject().name() +
                       "': the scene has no " + type + "; " + what);
}
}  // namespace

InfinityModePresenter::InfinityModePresenter(InfinityModeModel& m, InfinityModeView* v, engine::Component& owner)
    : PresenterBase(m, v), model(m), view(v) {
  scorePresenter = owner.scene().find<CupSquareCalculatorProvider>();
  fillLine = owner.scene().find<CheckFullLine>();  // optional
  if (CupSquareCalculatorProvider* p = scorePresenter.get())
    scoreToken_ = p->ScoreChanged.subscribe(&owner, [this](float delta) { UpdateScore(delta); });
  else warnMissing(owner, "CupSquareCalculatorProvider", "the score does not change");
  if (GameStateMachine* machine = owner.scene().find<GameStateMachine>()) {
    machine->Win.subscribe(&owner, [this] {
      stageEnded_ = true;
      IncreaseLevel();
    });
    machine->Lose.subscribe(&owner, [this] {
      stageEnded_ = lost_ = true;
      // The lose window shows how the run ended before the score starts again from 0.
      if (InfinityModeView* v = view.get()) {
        const InfinityModeData& d = model.Data;
        // AddPoints raises maxScore along with the score, so a run standing at its own new best
        // has the two equal. A run that reached 40 and fell back to 38 shows "Best: 40". The test
        // for more than 0 keeps a first run without points from being called a new best.
        v->ShowRunOver(d.score, d.maxScore, d.score > 0 && d.score >= d.maxScore);  // this run holds the best
      }
      // Runs before Postgame saves, so the stored record holds a run at zero with the maxima kept,
      // and the next scene starts at stage 1.
      ResetAll();
    });
    machine->Postgame.subscribe(&owner, [this] { Destroy(); });
  } else {
    warnMissing(owner, "GameStateMachine", "stages are neither counted nor saved");
  }
  InitialViewUpdate();
}

void InfinityModePresenter::InitialViewUpdate() {
  InfinityModeView* v = view.get();
  if (!v) return;
  const InfinityModeData& d = model.Data;
  v->UpdateScore(d.score);
  v->UpdateStage(d.completedLevels);
  v->UpdateMaxScore(d.maxScore);
  v->UpdateMaxStage(d.maxCompletedLevels);
}

void InfinityModePresenter::UpdateScore(double delta) {
  // A lost stage's score stands as it was: neither the failed shape taken out of its cup at
  // the fill line's time-up nor shapes still falling afterwards move it (nor the new run's 0).
  if (lost_) return;
  if (const CheckFullLine* line = fillLine.get(); line && line->TimeIsUp()) return;
  model.AddPoints(delta);
  // The labels take the model's new totals, not `delta`. Without a view the score still counts and
  // is still saved.
  if (InfinityModeView* v = view.get()) {
    v->UpdateScore(model.Data.score);
    v->UpdateMaxScore(model.Data.maxScore);  // a run beating the best moves it as it goes
  }
}

// Refreshes no label, so the stage just won stays on show: after the fourth win completedLevels is
// 4, but the labels still say 4, not 5.
void InfinityModePresenter::IncreaseLevel() { model.IncreaseLevel(); }

void InfinityModePresenter::ResetAll() { model.ResetAll(); }

void InfinityModePresenter::Destroy() {
  if (CupSquareCalculatorProvider* p = scorePresenter.get(); p && scoreToken_) p->ScoreChanged.unsubscribe(scoreToken_);
  // Clearing the token makes a second call skip the unsubscribe.
  scoreToken_ = 0;
  destroyed_ = true;
  SaveIfStageEnded();
}

void InfinityModePresenter::SaveIfStageEnded() {
  // A stage left unfinished (the menu from the pause window, the program closed) counts for
  // nothing: the record stays as it was when the stage began, so its area cannot be kept
  // again and again from stages that come back empty.
  if (stageEnded_) model.SaveData();
}

// ---------------------------------------------------------------- InfinityModeManager

void InfinityModeManager::start() {
  // The model comes first because the presenter keeps a reference to it. It is also declared
  // before the presenter, so it is destroyed after it.
  model = std::make_unique<InfinityModeModel>(engine().get<engine::SaveStore>());
  view = scene().find<InfinityModeView>();
  if (!view)
    engine::Log::warning("InfinityModeManager on '" + gameObject().name() + "': the scene has no InfinityModeView; "
                         "nothing shows the score");
  presenter = std::make_unique<InfinityModePresenter>(*model, view.get(), *this);
}

void InfinityModeManager::onApplicationQuit() {
  // The scene loader saves at Postgame; a program closed on the win or lose window keeps the
  // stage's end too.
  if (presenter) presenter->SaveIfStageEnded();
}

}  // namespace cupful
