#pragma once
/// @file
/// The endless mode: consecutive stages of one play scene with a running score, and the best
/// score and furthest stage kept from run to run in the save-game store. A model holds and
/// saves the record, a view shows it in text labels, and a presenter wires the scene's cups and
/// state machine to the model and the model to the view; the manager makes the three on the
/// scene's first frame.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {
class SaveStore;
class Text;
class TextMesh;
}  // namespace engine

namespace cupful {

class CheckFullLine;
class CupSquareCalculatorProvider;
class GameStateMachine;

/// The persisted record of the endless mode. A new record is all zeros.
struct InfinityModeData {
  /// Save-game key of the record (the record type's name).
  static constexpr const char* Key = "InfinityModeData";
  /// Most stages counted in a run; the counts stop there and a stored count beyond it is refused.
  static constexpr int kMaxStages = 1000000;

  double score = 0;            ///< net area brought into the cups since the run began
  int completedLevels = 0;     ///< stages won in this run; the stage played is this + 1
  double maxScore = 0;         ///< the highest score ever reached
  int maxCompletedLevels = 0;  ///< the most stages ever won in one run

  /// The record as stored: the four fields under their names (two reals, two integers).
  nlohmann::json ToJson() const;
  /// Reads a stored record. Refuses (false, with `problem` saying why) anything that is not an
  /// object holding the four fields with finite numbers, whole stage counts from 0 to kMaxStages.
  static bool FromJson(const nlohmann::json& j, InfinityModeData& out, std::string& problem);

  /// A record whose run is at `stage` (it has won stage - 1 stages, nothing scored): how a tool
  /// or test picks the stage an endless scene builds.
  static InfinityModeData AtStage(int stage);

  bool operator==(const InfinityModeData&) const = default;
};

/// The record stored in `store`, or nothing when there is none or it can't be used (then
/// `problem`, if given, says why; it stays empty when there is simply no record).
std::optional<InfinityModeData> ReadInfinityModeData(const engine::SaveStore* store, std::string* problem = nullptr);

/// Base of the models: no members.
class ModelBase {
 public:
  virtual ~ModelBase() = default;
};

/// Base of the views: a component with no members.
class ViewBase : public engine::Component {};

/// Base of the presenters: takes a model and a view (none when the scene has no view) and
/// keeps neither.
class PresenterBase {
 public:
  PresenterBase(ModelBase&, ViewBase*) {}
  virtual ~PresenterBase() = default;
};

/// Holds the record and keeps it in the save-game store under "InfinityModeData". Works on the
/// store it is given, which must outlive it; without one (a tool or test with no store) it
/// keeps the record in memory and says so once.
class InfinityModeModel : public ModelBase {
 public:
  /// Loads the record (LoadData()).
  explicit InfinityModeModel(engine::SaveStore* store);

  InfinityModeData Data;

  /// Data becomes a new record, then the stored one if there is a usable one. A missing record
  /// is logged as information, an unusable one as a warning; both start from zero.
  void LoadData();
  /// Stores Data under "InfinityModeData", replacing what was there.
  void SaveData();
  /// score += delta; maxScore follows it up, never down.
  void AddPoints(double delta);
  /// One more stage won; maxCompletedLevels follows.
  void IncreaseLevel();
  /// The run is over: score and completedLevels back to 0; the maxima stay.
  void ResetAll();

 private:
  engine::SaveStore* store_;
};

/// The endless mode's labels, each optional (a missing one skips only its own update).
class InfinityModeView : public ViewBase {
 public:
  engine::Ref<engine::Text> winWindowScoreLabel;    ///< "Score: " and the score
  engine::Ref<engine::Text> winWindowStageLabel;    ///< "Stage: " and the stage
  engine::Ref<engine::TextMesh> spawnerStageLabel;  ///< "Stage " and the stage, in the play field
  engine::Ref<engine::Text> maxScoreLabel;          ///< "Max score: " and the best score
  engine::Ref<engine::Text> maxStageLabel;          ///< "Max stage: " and the furthest stage
  engine::Ref<engine::Text> runOverScoreLabel;      ///< the lose window's "Score: " and the run's score
  engine::Ref<engine::Text> runOverBestLabel;       ///< the lose window's "Best: " (or "New best: ") and the best

  /// The score rounded to a whole number, halves to even ("Score: 12" for 12.5).
  void UpdateScore(double newScore);
  /// Both stage labels show `stage` + 1, and only when both are present.
  void UpdateStage(int stage);
  void UpdateMaxScore(double newMaxScore);
  void UpdateMaxStage(int maxStage);
  /// The lose window's labels for a run that ended at `score` with `best` the best score now:
  /// "New best: " when the run made it.
  void ShowRunOver(double score, double best, bool newBest);

  /// A score as the labels write it: rounded half to even, no decimals ("-0" is "0").
  static std::string FormatScore(double score);
};

/// Wires the scene to the model and the model to the view. Its subscriptions are bound to
/// `owner` (the manager), so none outlives the component that made it.
class InfinityModePresenter : public PresenterBase {
 public:
  /// Finds the scene's CupSquareCalculatorProvider (score changes) and GameStateMachine (Win,
  /// Lose, Postgame) — a warning names each one missing —, subscribes, then fills the labels.
  InfinityModePresenter(InfinityModeModel& model, InfinityModeView* view, engine::Component& owner);

  void InitialViewUpdate();
  void UpdateScore(double delta);
  void IncreaseLevel();
  void ResetAll();
  /// At Postgame: stops following the score and saves the record if the stage ended.
  void Destroy();
  /// Saves the record when the stage was won or lost; a stage left unfinished saves nothing,
  /// so the record stays as it was when the stage began.
  void SaveIfStageEnded();
  /// Whether Destroy() has run (the record is saved and the score no longer followed).
  bool Destroyed() const { return destroyed_; }

 private:
  InfinityModeModel& model;
  engine::Ref<InfinityModeView> view;
  engine::Ref<CupSquareCalculatorProvider> scorePresenter;
  engine::Ref<CheckFullLine> fillLine;
  engine::SubscriptionToken scoreToken_ = 0;
  bool destroyed_ = false;
  bool stageEnded_ = false;
  bool lost_ = false;
};

/// One in each endless scene. On its first frame makes the model (loading the record), finds
/// the scene's InfinityModeView and makes the presenter. When the application quits on a won or
/// lost stage the record is saved too; quitting in the middle of a stage keeps the record as it
/// was when the stage began.
class InfinityModeManager : public engine::Component {
 public:
  void start() override;
  void onApplicationQuit() override;

  InfinityModeModel* Model() const { return model.get(); }
  InfinityModePresenter* Presenter() const { return presenter.get(); }

 private:
  std::unique_ptr<InfinityModeModel> model;
  engine::Ref<InfinityModeView> view;
  std::unique_ptr<InfinityModePresenter> presenter;
};

}  // namespace cupful
