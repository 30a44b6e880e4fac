#pragma once
/// @file
/// The rating prompt: a local stand-in for a store's rate-this-app dialog. The game only asks
/// (`show()`); the prompt decides by its own display conditions whether the dialog appears.
/// The dialog is drawn with the platform UI over the current scene.

#include <cstdint>
#include <string>

#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {

class Engine;
class PrefStore;
class SceneObject;

/// Display conditions of the rating prompt. Plain values with defaults.
struct RatingPromptConfig {
  /// The dialog may appear from this launch of the program on (launches are counted from 1).
  int launchesBeforeFirstPrompt = 3;
  /// After "Later", the number of further launches before it may appear again.
  int launchesAfterLater = 5;
  /// At most this many dialogs in one launch.
  int promptsPerLaunch = 1;
};

/// The rating prompt service. One per Engine, added by installPlatform(); reach it with
/// `engine().get<engine::RatingPrompt>()` or RatingPrompt::instance().
///
/// What it remembers, in the preference store (so it holds across launches):
///   "RatingPrompt.Launches"  integer  launches counted so far (one per service made)
///   "RatingPrompt.Answer"    text     "rate" or "never" once the player chose so
///   "RatingPrompt.NextLaunch" integer the first launch at which it may ask again after "Later"
/// Without a preference store it counts in memory for this run only.
///
/// The dialog: a canvas object "RatingPrompt" (sorting order 1000, above the game's UI) with a
/// shade that blocks presses, a panel, and the buttons "RatingPromptRate",
/// "RatingPromptLater" and "RatingPromptNever" (names scripts may click). It belongs to the
/// scene it was shown in and goes away with it (no answer is recorded then).
class RatingPrompt {
 public:
  enum class Answer { Rate, Later, Never };

  /// Counts this launch. `engine` and `prefs` are borrowed and must outlive the service
  /// (the Engine owns both); `prefs` may be null.
  RatingPrompt(Engine& engine, PrefStore* prefs, RatingPromptConfig config = {});
  RatingPrompt(const RatingPrompt&) = delete;
  RatingPrompt& operator=(const RatingPrompt&) = delete;

  /// The service of the running engine, or nullptr.
  static RatingPrompt* instance();

  /// The game's request: shows the dialog when the display conditions allow it (see
  /// wouldShow()). Returns whether it opened now. Never called back.
  bool show();
  /// Whether a request now would open the dialog: no answer "rate"/"never" yet, this launch
  /// is at or past launchesBeforeFirstPrompt and the "Later" wait, fewer than
  /// promptsPerLaunch dialogs shown this launch, and none open now.
  bool wouldShow() const;
  /// True while the dialog is on screen.
  bool showing() const { return static_cast<bool>(dialog_); }

  /// Closes the dialog with the player's answer (its buttons call this). Ignored while no
  /// dialog is showing. "Rate" and "Never" are final; "Later" waits launchesAfterLater.
  void answer(Answer a);

  /// Raised when the dialog closes with an answer.
  Event<Answer> answered;

  /// Requests made (show() calls) and dialogs shown in this run.
  int requestCount() const { return requests_; }
  int shownCount() const { return shown_; }
  /// This launch's number, counted from 1.
  std::int64_t launchNumber() const { return launch_; }
  const RatingPromptConfig& config() const { return config_; }

  static const char* answerName(Answer a);

 private:
  void buildDialog();
  // What is remembered, from the preference store or, without one, from memory.
  std::string storedAnswer() const;
  std::int64_t nextLaunch() const;

  Engine& engine_;
  PrefStore* prefs_;
  RatingPromptConfig config_;
  std::int64_t launch_ = 1;
  // Memory copies for a run without a preference store.
  std::string answerMem_;
  std::int64_t nextLaunchMem_ = 0;
  int requests_ = 0;
  int shown_ = 0;
  Ref<SceneObject> dialog_;
};

}  // namespace engine
