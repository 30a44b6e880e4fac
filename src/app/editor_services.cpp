/*
 * Gives the level editor three services: finding a win for a level, checking the proof a level
 * already carries, and replaying that proof. Proving and checking are tasks that the caller
 * advances with step() in slices of real time, reading progress, summary and outcome between
 * slices. Proving hands all its work to a ProveJob, while checking plays one fixed script in a
 * LevelPlayer. The check's player is made, advanced and destroyed inside a GuestScope on the
 * task's own guest state, which keeps it apart from the game's engine.
 */
#include "app/editor_services.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/level_prove.h"
#include "app/proof_replay.h"
#include "editor/editor_services.h"
#include "platform/scene/engine.h"
#include "platform/scene/guest_scope.h"

namespace cupful::app {

namespace {

// A ProveJob as the editor's ProveTask.
class ProveJobTask final : public editor::ProveTask {
 public:
  ProveJobTask(nlohmann::ordered_json document, ProveOptions options) : job_(std::move(document), std::move(options)) {}

  bool step(double seconds) override { return job_.step(seconds); }
  double progress() const override { return job_.progress(); }
  void cancel() override { job_.cancel(); }
  bool won() const override { return job_.done() && !job_.cancelled() && job_.result().won; }
  nlohmann::ordered_json proof() const override { return ProofJson(job_.result().proof); }
  std::string summary() const override {
    // The order of the tests matters: a cancelled job also counts as done and has no win, so it
    // must be told apart before the error and the "no win" cases.
    const ProveResult& r = job_.result();
    if (!job_.done()) return "Looking for a win";
    if (job_.cancelled()) return "Cancelled";
    if (!r.error.empty()) return r.error;
    if (!r.won) return "no win found in " + std::to_string(r.plays) + " plays: the level may be too hard to share";
    // Rounded rather than cut off: 0.29 * 100 comes out just under 29 in floating point and would
    // show as 28. The figure is the model player's share of wins, so a higher one means an easier
    // level.
    const int percent = static_cast<int>(std::lround(r.proof.difficulty * 100));
    return "won with " + std::to_string(r.proof.plan.presses.size()) + " presses after " + std::to_string(r.plays) +
           " plays; the model player wins " + std::to_string(percent) + " %";
  }

 private:
  ProveJob job_;
};

// Plays a document's proof script on its seed, as a player receiving the level would, in an
// engine of its own kept apart from the game's.
class ProofCheckTask final : public editor::ProveTask {
 public:
  static std::unique_ptr<ProofCheckTask> Start(const nlohmann::ordered_json& document, const std::filesystem::path& assets,
                                               std::string& error) {
    // The task exists before the checks because the proof is read straight into it. An early
    // return destroys it again, which is fine while it has no player yet.
    auto task = std::unique_ptr<ProofCheckTask>(new ProofCheckTask());
    if (!ReadProof(document, task->proof_, error)) return nullptr;
    // ReadProof succeeded, so the key is there; indexing a const document with a missing key would
    // be undefined.
    task->proofJson_ = document["proof"];
    nlohmann::ordered_json level = document;
    level.erase("proof");
    auto scene = std::make_shared<nlohmann::json>();
    if (!BuildPlayerLevel(level, *scene, error)) return nullptr;
    LevelPlayer::Setup setup;
    setup.scene = kPlayerLevelScene;
    setup.seed = task->proof_.seed;
    setup.assets = assets;
    setup.document = std::move(scene);
    // Opened before the player is made, so that everything it sets up belongs to the guest state
    // from the start.
    engine::GuestScope scope(task->guest_);
    task->player_ = std::make_unique<LevelPlayer>(std::move(setup));
    if (!task->player_->begin(task->proof_.plan, kLongestPlay, error)) return nullptr;
    return task;
  }
  ~ProofCheckTask() override {
    // The player is reset by hand because members are destroyed after this body, when the scope
    // has already closed.
    engine::GuestScope scope(guest_);
    player_.reset();
  }

  bool step(double seconds) override {
    if (done_) return true;
    engine::GuestScope scope(guest_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Plays at least one batch of 30 frames however small `seconds` is, so repeated calls always
    // move the check on.
    do {
      if (player_->advance(30, outcome_)) {
        done_ = true;
        player_->abandon();
        break;
      }
    } while (std::chrono::steady_clock::now() < end);
    return done_;
  }
  double progress() const override {
    if (done_) return 1;
    // The longest play is 120 * 60 = 7200 frames, so 1800 frames show as 0.25. The cap at 0.99
    // leaves 1 to mean done.
    return std::min(0.99, static_cast<double>(player_->framesPlayed()) / (kLongestPlay * 60));
  }
  void cancel() override {
    // Marking it done as well makes later step() calls return at once, without touching the
    // abandoned player.
    cancelled_ = done_ = true;
    engine::GuestScope scope(guest_);
    player_->abandon();
  }
  bool won() const override { return done_ && !cancelled_ && outcome_.state == GameState::Win; }
  nlohmann::ordered_json proof() const override { return proofJson_; }
  std::string summary() const override {
    if (cancelled_) return "Cancelled";
    if (!done_) return "Playing its proof";
    return won() ? "its proof wins it" : "its proof does not win it: prove it here to share it";
  }

 private:
  ProofCheckTask() = default;
  // The longest a proof's script may take to win, game seconds.
  static constexpr double kLongestPlay = 120;
  engine::GuestState guest_;
  LevelProof proof_;
  nlohmann::ordered_json proofJson_;
  std::unique_ptr<LevelPlayer> player_;
  Outcome outcome_;
  bool done_ = false, cancelled_ = false;
};

}  // namespace

void installEditorServices(engine::Engine& engine, const std::filesystem::path& assets) {
  auto& services = engine.emplace<editor::EditorServices>();
  // `assets` is captured by value because the services outlive this call. The error text stays
  // unused here: a document that does not build is reported by the job's first step, through
  // summary().
  services.prove = [assets](const nlohmann::ordered_json& document, std::string&) -> std::unique_ptr<editor::ProveTask> {
    ProveOptions options;
    options.assets = assets;
    return std::make_unique<ProveJobTask>(document, options);
  };
  services.check = [assets](const nlohmann::ordered_json& document, std::string& error) -> std::unique_ptr<editor::ProveTask> {
    return ProofCheckTask::Start(document, assets, error);
  };
  services.replay = [assets](const nlohmann::ordered_json& document,
                             std::string& error) -> std::unique_ptr<editor::ProofReplay> {
    return ProofReplayRun::start(document, assets, error);
  };
}

}  // namespace cupful::app
