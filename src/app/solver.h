#pragma once
/// @file
/// The level solver: finds presses (where, how long, when) that win a level, by playing the
/// level again from its start for every candidate, exactly as `cupful --headless --seed S`
/// plays a script from a fresh data folder. The game is deterministic for a fixed frame time
/// and seed, so a plan that wins here wins there.
///
/// The search is greedy, one press at a time: from the presses kept so far it tries a handful
/// of next presses (a spawner, a point in its circle, a hold time, a pause before the next) and
/// keeps the one that leaves the cups fullest without losing; it starts over from no presses
/// when the cups stop filling. A guide panel that holds the level before play is clicked away
/// first. Used by `cupful solve`, its tests and the benchmark.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "core/game_state.h"
#include "platform/log/log.h"

namespace engine {
class Engine;
class SceneFileSource;
}

namespace cupful::app {

/// One press of the pointer: down at `down` seconds of game clock at `at` (fractions of the
/// view from its top-left corner), up `hold` seconds later.
struct Press {
  double down = 0;
  double hold = 0;
  glm::vec2 at{0.5f};
};

/// What is played: an optional click on a named button at `clickAt`, then the presses.
struct Plan {
  std::string click;
  double clickAt = 0.3;
  std::vector<Press> presses;
};

/// The plan as a script file (the scripted-input format), one event a line.
std::string scriptText(const Plan& plan);

/// How one play of a plan ended.
struct Outcome {
  GameState state = GameState::Pregame;  ///< at the end of the play
  double time = 0;                       ///< game seconds played
  int64_t frames = 0;                    ///< frames played
  float fill = 0;                        ///< sum over the cups of their counted share (each at most 1)
  int cups = 0;                          ///< number of cups
  std::vector<float> need;               ///< area each cup still needs, in cup order (0 when full)
  /// Thrown shapes lying still above the fill line at the end: caught on something over the
  /// cups, where they neither count nor lose (a jam, when the level has not ended).
  int stuck = 0;
  bool lostOnFillLine = false;  ///< lost because a shape stayed in the fill line
  /// Lost on the fill line while every cup held its required area just before (the bar full).
  bool lostFull = false;
};

/// What the solver learns from the level's first frames: where presses can start shapes.
struct Layout {
  struct Spawner {
    glm::vec2 centre{0.5f};  ///< view fractions
    glm::vec2 radius{0.1f};  ///< the circle's radius as fractions of the view's width and height
  };
  std::vector<Spawner> spawners;
  std::string guideButton;  ///< the button that starts play when the level waits in Pregame
  int cups = 0;
  std::vector<glm::vec2> cupCentres;  ///< view fractions, in cup order
  glm::vec2 unit{0.1f};               ///< one world unit as fractions of the view's width and height
};

/// How far a person's press strays from a plan: each press and release by up to `timing`
/// seconds and each point by up to `place` world units either way; no hold shorter than
/// `shortest`, and no press down before `gap` seconds after the last one is up.
struct PressNoise {
  double timing = 0;
  double place = 0;
  double shortest = 0;
  double gap = 0;
};

/// `plan` as a person would press it (`noise` draws uniformly from -half..half; per press it is
/// asked for the release, the press, x and y, in that order, so a seed replays the same presses).
Plan withPressNoise(const Plan& plan, const Layout& layout, const PressNoise& how,
                    const std::function<double(double half)>& noise);

/// Times on a 0.01 s grid and positions on a 0.001 grid, so the script file written holds
/// exactly the numbers that were played.
inline double onGrid(double v, double step) { return std::round(v / step) * step; }

/// The spawner whose centre is nearest `x` (view fractions), the first on a tie; `layout` has one.
const Layout::Spawner& nearestSpawner(const Layout& layout, float x);

/// The log off while a level is played: thousands of plays would otherwise keep every line, and
/// a play in the background of the game would write into the game's log.
struct QuietLog {
  bool was = engine::Log::enabled();
  QuietLog() { engine::Log::setEnabled(false); }
  ~QuietLog() { engine::Log::setEnabled(was); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
};

/// Plays plans on one scene, each from the scene's start.
class LevelPlayer {
 public:
  struct Setup {
    std::string scene;
    uint32_t seed = 0;
    double dt = 1.0 / 60.0;
    std::filesystem::path assets = CUPFUL_ASSET_DIR;
    /// A scene document held in memory, played as the scene named `scene` (a level built from
    /// its document at load time); empty: the scene file of that name.
    std::shared_ptr<const nlohmann::json> document;
    /// Run on every fresh engine before the scene loads (e.g. to store which endless stage
    /// the scene builds); none by default.
    std::function<void(engine::Engine&)> prepare{};
  };
  explicit LevelPlayer(Setup setup);
  ~LevelPlayer();

  /// Loads the scene once and reads its layout. False with `error` for a scene that can't be
  /// loaded, has no spawner to press on or no cup to fill.
  bool inspect(Layout& layout, std::string& error);
  /// Plays `plan` until the level is won or lost or `until` seconds of game clock have passed.
  /// False with `error` when the engine can't start.
  bool play(const Plan& plan, double until, Outcome& out, std::string& error);
  /// The same play in slices: begin() starts it (ending any play still going), advance() plays
  /// up to `frames` frames of it and returns true, with `out`, once it has ended.
  bool begin(const Plan& plan, double until, std::string& error);
  bool advance(int64_t frames, Outcome& out);
  /// Ends a play begun and not yet over (a cancelled search), its engine shut down.
  void abandon();
  /// Frames played so far by this player, over every play.
  int64_t framesPlayed() const { return frames_; }
  const Setup& setup() const { return setup_; }
  /// Adds frames played elsewhere on engines from start() to framesPlayed().
  void countFrames(int64_t frames) { frames_ += frames; }

  /// A headless engine with the level loaded, its input scripted by `script` (a script's text)
  /// when one is given; nullptr with `error` when it can't start. For players that drive the
  /// engine themselves.
  std::unique_ptr<engine::Engine> start(const std::string& script, std::string& error) const;

 private:
  Setup setup_;
  std::shared_ptr<engine::SceneFileSource> scenes_;  // shared by every play
  int64_t frames_ = 0;
  // The play going on between begin() and the end of advance().
  std::unique_ptr<engine::Engine> run_;
  double until_ = 0;
  int64_t runFrames_ = 0;
  bool wasFull_ = false;
};

/// Progress of a search, reported now and then.
struct SolveProgress {
  double seconds = 0;     ///< wall time so far
  int64_t plays = 0;      ///< plays of the level so far
  int64_t frames = 0;     ///< frames simulated so far
  int restarts = 0;       ///< times the search started over
  float bestFill = 0;     ///< the fullest cups reached (sum of shares)
  int cups = 0;
  size_t presses = 0;     ///< presses of the plan being extended
};

struct SolveOptions {
  double budgetSeconds = 60;   ///< wall time the search may take
  int64_t maxPlays = 0;        ///< plays the search may take (0: no cap); a cap that holds on any machine
  int candidates = 10;         ///< next presses tried at each step
  size_t maxPresses = 12;      ///< a plan this long without a win starts over
  uint32_t searchSeed = 0;     ///< varies the search's own choices on the same level seed (0: as by default)
  /// Called about once a second of wall time, and at the end.
  std::function<void(const SolveProgress&)> progress;
};

struct SolveResult {
  bool won = false;
  Plan plan;            ///< the winning plan when won
  Outcome outcome;      ///< its play
  SolveProgress stats;  ///< the search's figures at the end
};

/// The search in slices, for a caller that runs it between other work (a proof in the
/// background of the game's frames): every call of advance() plays up to a number of frames.
/// The search makes the same choices and finds the same plan however it is sliced.
class LevelSearch {
 public:
  /// A search on `player`'s scene, laid out as `layout` (LevelPlayer::inspect); the player
  /// must outlive it.
  LevelSearch(LevelPlayer& player, const Layout& layout, SolveOptions options);
  /// Plays up to `frames` frames of the search; true once it is over (`error` is set when a
  /// play could not start, which ends it too).
  bool advance(int64_t frames, std::string& error);
  bool done() const { return phase_ == Phase::Done; }
  /// The result so far; final once done().
  const SolveResult& result() const { return result_; }

 private:
  enum class Phase { Round, Candidate, PlayCandidate, EndRound, PlaySettle, AfterSettle, Done };
  struct Trial {
    Press press;
    double gap = 0;
    Outcome outcome;
  };
  bool spent() const;
  void report(bool force);
  void restart();
  void win(const Plan& plan, const Outcome& outcome);

  LevelPlayer& player_;
  Layout layout_;
  SolveOptions options_;
  std::chrono::steady_clock::time_point start_;
  std::mt19937 rng_;
  SolveResult result_;
  double lastReport_ = 0;
  double firstPress_ = 0.5;
  Phase phase_ = Phase::Round;
  Plan plan_;
  Plan trialPlan_;
  float fill_ = 0;
  double nextDown_ = 0;
  int stalls_ = 0;
  int candidate_ = 0;
  Trial trial_;
  std::optional<Trial> best_;
};

/// Searches for a winning plan on `player`'s scene; the search's own choices follow `seed`.
/// False with `error` for a scene that can't be solved at all (see LevelPlayer::inspect); a
/// search that runs out of budget returns true with `won` false.
bool solveLevel(LevelPlayer& player, const SolveOptions& options, SolveResult& result, std::string& error);

/// Reads a script file's clicks and pointer presses back into a plan (the first click, and each
/// "down" with the "up" that follows it). False with `error` for a file that is not a script.
bool planFromScript(const std::string& text, Plan& plan, std::string& error);

/// The model player's share of wins. Each attempt plays `plan` as a person would: every press
/// and release off by up to 60 ms and every point off by up to 0.1 world units either way; then,
/// while the level still runs, it looks at the cups and adds up to two presses of its own over
/// the emptiest one, grown to about the area that cup still needs.
struct Difficulty {
  int attempts = 0;
  int wins = 0;
  int fillLineLosses = 0;      ///< attempts lost on the fill line
  int fullFillLineLosses = 0;  ///< of those, lost with every cup full
  double share() const { return attempts ? static_cast<double>(wins) / attempts : 0; }
};
bool measureDifficulty(LevelPlayer& player, const Plan& plan, int attempts, Difficulty& out, std::string& error);

/// The model player's attempts in slices (see LevelSearch): the same plays and the same figure.
class DifficultyRun {
 public:
  DifficultyRun(LevelPlayer& player, const Layout& layout, Plan plan, int attempts);
  /// Plays up to `frames` frames; true once every attempt is played (or a play could not start:
  /// `error` is set).
  bool advance(int64_t frames, std::string& error);
  bool done() const { return done_; }
  const Difficulty& figure() const { return figure_; }

 private:
  // Starts the next play of the attempt going on, or the next attempt.
  bool next(std::string& error);

  LevelPlayer& player_;
  Layout layout_;
  Plan plan_;
  int attempts_;
  std::mt19937 rng_;
  Difficulty figure_;
  bool done_ = false;
  bool playing_ = false;
  Plan attempt_;   // the plan of the attempt going on, with the player's own presses added
  int extra_ = 0;  // presses of its own added so far
  bool last_ = false;  // the play going on is the attempt's last
  Outcome outcome_;
};

}  // namespace cupful::app
