#pragma once
/// @file
/// What the editor asks of the parts of the program above it: proving a level (the solver lives
/// in the program). The program puts one EditorServices into the engine
/// (engine.emplace<EditorServices>()) with what it offers; an empty function means "not in this
/// build", and the editor says so instead of calling it.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class DrawContext;
struct PixelRect;
}

namespace cupful::editor {

/// A proving job the editor advances a slice at a time, in its frames, without threads.
class ProveTask {
 public:
  virtual ~ProveTask() = default;
  /// Works for about `budgetSeconds` of real time; true once the job is over (won, given up or
  /// cancelled).
  virtual bool step(double budgetSeconds) = 0;
  /// 0 to 1.
  virtual double progress() const = 0;
  virtual void cancel() = 0;
  /// Whether a win was found.
  virtual bool won() const = 0;
  /// The proof to keep in the document's `proof` field (seed, script, difficulty); only when
  /// won().
  virtual nlohmann::ordered_json proof() const = 0;
  /// A line for the player: what was found or why not.
  virtual std::string summary() const = 0;
};

/// A proof played back in a view of the editor's own: the level played from its start on the
/// proof's seed by the proof's script, one frame of the level (1/60 s) at every advance(), in
/// an engine apart from the game's, so it wins exactly as the proof did; each press is drawn
/// where and while it happens.
class ProofReplay {
 public:
  virtual ~ProofReplay() = default;
  /// Plays one frame; true once the replay is over (the level won or lost, or the script's
  /// last press a few seconds past).
  virtual bool advance() = 0;
  /// The last frame played, scaled to fit `rect` (the level's shape kept, centred), with the
  /// press going on drawn over it: a ring growing while it is held, its number, and a fading
  /// ring where it was let go.
  virtual void draw(engine::DrawContext& dc, const engine::PixelRect& rect) const = 0;
  /// Game seconds played.
  virtual double time() const = 0;
  /// Whether the level was won (once over).
  virtual bool won() const = 0;
};

struct EditorServices {
  /// Starts proving `document`; nullptr with `error` when it cannot start.
  std::function<std::unique_ptr<ProveTask>(const nlohmann::ordered_json& document, std::string& error)> prove;
  /// Starts a replay of a proven document's proof; nullptr with `error` when it has none or the
  /// level cannot be played.
  std::function<std::unique_ptr<ProofReplay>(const nlohmann::ordered_json& document, std::string& error)> replay;
  /// Checks the proof a document came with by playing its script on its seed; won() only when
  /// that wins, and proof() is then the proof checked. nullptr with `error` for a document
  /// whose proof cannot be read.
  std::function<std::unique_ptr<ProveTask>(const nlohmann::ordered_json& document, std::string& error)> check;
};

}  // namespace cupful::editor
