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

struct EditorServices {
  /// Starts proving `document`; nullptr with `error` when it cannot start.
  std::function<std::unique_ptr<ProveTask>(const nlohmann::ordered_json& document, std::string& error)> prove;
  /// Checks the proof a document came with by playing its script on its seed; won() only when
  /// that wins, and proof() is then the proof checked. nullptr with `error` for a document
  /// whose proof cannot be read.
  std::function<std::unique_ptr<ProveTask>(const nlohmann::ordered_json& document, std::string& error)> check;
};

}  // namespace cupful::editor
