/*
 * Decides whether this run may ask for a rating, puts up the dialog and remembers the answer. The
 * launch is counted once at construction, and a request is then checked against that number, the
 * stored answer and the dialogs already shown. A button press leads to answer(), which closes the
 * dialog, saves the outcome and only then tells subscribers. Without a preference store the same
 * state lives in members and the launch number is 1.
 */
#include "platform/sdk/rating_prompt.h"

#include <algorithm>
#include <cstdint>

#include "platform/sdk/overlay_ui.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine {

namespace {

using overlay_ui::label;
using overlay_ui::rect;

// Changing one of these strings orphans the values saved under it: with a new answer key, a player
// who declined for good would be asked again.
constexpr const char* kLaunchesKey = "RatingPrompt.Launches";
constexpr const char* kAnswerKey = "RatingPrompt.Answer";
constexpr const char* kNextLaunchKey = "RatingPrompt.NextLaunch";

}  // namespace

RatingPrompt::RatingPrompt(Engine& engine, PrefStore* prefs, RatingPromptConfig config)
    : engine_(engine), prefs_(prefs), config_(config) {
  // Counted in the store itself, so copies of the game started together each count.
  launch_ = prefs_ ? prefs_->addInt(kLaunchesKey, 1, 0, 0, INT64_MAX) : 1;
}

RatingPrompt* RatingPrompt::instance() {
  Engine* e = Engine::current();
  return e ? e->get<RatingPrompt>() : nullptr;
}

const char* RatingPrompt::answerName(Answer a) {
  switch (a) {
    case Answer::Rate: return "rate";
    case Answer::Later: return "later";
    case Answer::Never: return "never";
  }
  return "?";
}

std::string RatingPrompt::storedAnswer() const { return prefs_ ? prefs_->getText(kAnswerKey) : answerMem_; }

std::int64_t RatingPrompt::nextLaunch() const { return prefs_ ? prefs_->getInt(kNextLaunchKey, 0) : nextLaunchMem_; }

// All the conditions must hold. With launchesBeforeFirstPrompt at 3, launches 1 and 2 are refused
// and 3 can pass; a promptsPerLaunch of 1 then stops a second dialog in the same run. A non-empty
// stored answer ends the asking, whatever its text.
bool RatingPrompt::wouldShow() const {
  if (showing()) return false;
  if (!storedAnswer().empty()) return false;
  if (launch_ < config_.launchesBeforeFirstPrompt) return false;
  if (launch_ < nextLaunch()) return false;
  return shown_ < config_.promptsPerLaunch;
}

bool RatingPrompt::show() {
  // Counts refused requests too, unlike shown_.
  ++requests_;
  if (!wouldShow()) return false;
  buildDialog();
  if (!showing()) return false;
  ++shown_;
  Log::info("RatingPrompt: shown (launch " + std::to_string(launch_) + ")");
  return true;
}

void RatingPrompt::answer(Answer a) {
  if (!showing()) return;
  SceneObject* dialog = dialog_.get();
  // The reference is dropped before the destroy, so dialog_ no longer points at the closed dialog
  // when subscribers run.
  dialog_.reset();
  engine_.destroy(*dialog);
  switch (a) {
    case Answer::Rate:
    case Answer::Never:
      if (prefs_) prefs_->setText(kAnswerKey, answerName(a));
      else answerMem_ = answerName(a);
      break;
    case Answer::Later: {
      // At launch 5 with launchesAfterLater at 3, the next dialog is possible at launch 8. A
      // setting of 0 or less counts as 1, so Later puts it off at least to the next launch.
      const std::int64_t next = launch_ + std::max(1, config_.launchesAfterLater);
      if (prefs_) prefs_->setInt(kNextLaunchKey, next);
      else nextLaunchMem_ = next;
      break;
    }
  }
  Log::info(std::string("RatingPrompt: answered ") + answerName(a) +
            (a == Answer::Rate ? " (the store's rating page would open here)" : ""));
  // Raised last, so handlers find the outcome already saved.
  answered.raise(a);
}

void RatingPrompt::buildDialog() {
  Scene& scene = engine_.scene();
  SceneObject& root = scene.createObject("RatingPrompt");
  root.addComponent<Canvas>().sortingOrder = 1000;
  rect(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});

  // The shade covers the view and takes every press, so nothing under the dialog reacts.
  SceneObject& shade = scene.createObject("RatingPromptShade", &root);
  rect(shade, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  shade.addComponent<Image>().color = Color(0, 0, 0, 0.55f);

  SceneObject& panel = scene.createObject("RatingPromptPanel", &root);
  rect(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {880, 760}, {0, 0});
  auto& panelImage = panel.addComponent<Image>();
  panelImage.shape = ImageShape::RoundedRect;
  panelImage.cornerRadius = 48;
  panelImage.shadow = true;

  label(scene, panel, "RatingPromptTitle", "Enjoying cupful?", 68, true, {800, 110}, {0, 260});
  label(scene, panel, "RatingPromptBody", "A rating in the store helps us a lot.", 42, false, {800, 100}, {0, 150});

  struct Choice {
    const char* name;
    const char* text;
    Answer answer;
    Color color;
    float y;
  };
  // Button heights of 110 at steps of 140 leave gaps of 30, and the lowest button ends at -325,
  // inside the panel's edge at -380.
  const Choice choices[] = {
      {"RatingPromptRate", "Rate", Answer::Rate, Color::hex(0x4CB6F2), 10},
      {"RatingPromptLater", "Later", Answer::Later, Color::hex(0xD9DEE8), -130},
      {"RatingPromptNever", "No, thanks", Answer::Never, Color::hex(0xD9DEE8), -270},
  };
  for (const Choice& c : choices) {
    SceneObject& b = scene.createObject(c.name, &panel);
    rect(b, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 110}, {0, c.y});
    auto& image = b.addComponent<Image>();
    image.shape = ImageShape::RoundedRect;
    image.cornerRadius = 55;
    image.color = c.color;
    auto& button = b.addComponent<Button>();
    const Answer a = c.answer;
    // Owned by the button: the call goes away with the dialog.
    button.clicked.subscribe(&button, [this, a] { answer(a); });
    label(scene, b, (std::string(c.name) + "Label").c_str(), c.text, 46, true, {600, 110}, {0, 0});
  }
  dialog_ = Ref<SceneObject>(&root);
}

}  // namespace engine
