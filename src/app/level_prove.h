#pragma once
/// @file
/// Proving a level of the player's own: a level document held in memory (no scene file) is
/// built into its scene (BuildLevel) and searched for a winning script with the solver, then
/// measured with the looking player (looking_player.h). The proof — the seed, the script and the
/// difficulty — goes into the document's "proof" field, so the level carries it wherever it is
/// shared, and whoever receives it can play the script to see for themselves that it wins.
///
/// The work is a job its caller advances in slices (ProveJob::step), so it runs between the
/// frames of the game, natively and on the web alike, without threads. `cupful level prove
/// FILE` runs one to its end.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/solver.h"
#include "levels/level_builder.h"

namespace cupful::app {

/// The name the scene of a level of the player's own is proved under (it is built numbered
/// kPlayerLevelNumber, level_builder.h: none of the game's levels).
inline constexpr const char* kPlayerLevelScene = "PlayerLevel";

/// A level's proof: a script that wins it, played from its start on `seed` (as `cupful
/// --headless --seed SEED --script` plays it from a fresh data folder), and how often the
/// looking player wins it.
struct LevelProof {
  uint32_t seed = 0;
  Plan plan;
  /// The looking player's share of wins (0 to 1) over `attempts` attempts of the level.
  double difficulty = 0;
  int attempts = 0;
  /// Plays of the level the search took to find the script (0: not known).
  int64_t plays = 0;
};

/// The "proof" field of a level document: {"seed", "script" (the events of a script, as a
/// script file lists them), "difficulty", "attempts", "plays"}.
nlohmann::ordered_json ProofJson(const LevelProof& proof);
/// Reads a document's "proof" field. False with `error` when it has none or it is malformed.
bool ReadProof(const nlohmann::ordered_json& document, LevelProof& proof, std::string& error);
/// The proof's script as a script file's text (`cupful --script` plays it).
std::string ProofScript(const LevelProof& proof);

/// A level of the player's own built into its scene: BuildLevel with kPlayerLevelNumber. False
/// with `error` naming the piece and field for a document the builder refuses.
bool BuildPlayerLevel(const nlohmann::ordered_json& document, nlohmann::json& scene, std::string& error);

struct ProveOptions {
  /// The seed the level is played on while the proof is searched for; the proof records it.
  uint32_t seed = 1;
  /// Plays the search may take before it gives up (the level is then not proved).
  int64_t maxPlays = 4000;
  /// The looking player's attempts for the difficulty figure (0: none measured).
  int attempts = 40;
  std::filesystem::path assets = CUPFUL_ASSET_DIR;
};

/// What a proof job found.
struct ProveResult {
  bool won = false;      ///< a winning script was found (and `proof` holds it)
  LevelProof proof;      ///< the seed always; the script and the difficulty once won
  int64_t plays = 0;     ///< plays of the level the search took
  int64_t frames = 0;    ///< frames simulated, search and measure together
  /// Why the level cannot be proved at all (it does not build, has no spawner, no cup…);
  /// empty for a level that was searched.
  std::string error;
};

/// Proves a level document. Each step() plays some frames of the level in an engine of its
/// own, set apart from the game's (its own random stream, current engine and a log of its own
/// kept silent), so the game's frames and the job's do not disturb each other: the job finds
/// the same proof however it is sliced, and the game plays as it would without it.
class ProveJob {
 public:
  explicit ProveJob(nlohmann::ordered_json document, ProveOptions options = {});
  ~ProveJob();
  ProveJob(const ProveJob&) = delete;
  ProveJob& operator=(const ProveJob&) = delete;

  /// Advances the job by about `seconds` of wall time (at least a few frames of play); true
  /// once it is over (proved, given up, refused or cancelled).
  bool step(double seconds);
  /// How far the job has gone, 0 to 1: the search's share of its plays, then the
  /// measurement's share of its attempts; 1 once done. A search that wins early jumps ahead.
  double progress() const;
  /// Stops the job; done() from now on, with no proof.
  void cancel();
  bool done() const;
  bool cancelled() const { return cancelled_; }
  const ProveResult& result() const { return result_; }

 private:
  enum class Stage { Build, Search, Measure, Done };
  void advance(int64_t frames);

  struct Parts;
  nlohmann::ordered_json document_;
  ProveOptions options_;
  Stage stage_ = Stage::Build;
  bool cancelled_ = false;
  ProveResult result_;
  std::unique_ptr<Parts> parts_;
};

/// `cupful level prove FILE [--seed S] [--plays N] [--attempts N] [--assets DIR]`: proves the
/// level document in FILE and writes the proof into its "proof" field (the file replaced
/// atomically). Returns the exit status: 0 proved, 1 not proved or a bad file, 2 bad flags.
int runLevelProve(const std::vector<std::string>& args);

}  // namespace cupful::app
