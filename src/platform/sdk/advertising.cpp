/*
 * Runs the game's own advertisements as an overlay built in the current scene and tells registered
 * receivers how each one went. After initialize() has started the loads, show() opens the overlay
 * for a loaded placement, and the skip control, the close control or the back key leads to end(),
 * which takes it down. Each frame afterUpdate() counts the loads down, advances the running show
 * and refreshes its controls. Requests and state changes do not call receivers themselves: they
 * queue entries in pending_, which deliver() hands out as the last step of afterUpdate(). The
 * settings come from AdvertisingConfig::fromJson(), which checks them before any is taken over.
 */
#include "platform/sdk/advertising.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/overlay_ui.h"
#include "platform/ui/button.h"
#include "platform/ui/modal.h"

namespace engine {

namespace {

using overlay_ui::image;
using overlay_ui::label;
using overlay_ui::rect;

// Palette of the house advertisement: the game's own colours.
const Color kShade = Color::hex(0x0B0E18, 0.96f);
const Color kCard = Color::hex(0x2D3550);
const Color kAccent = Color::hex(0xF2B33D);
const Color kSoft = Color::hex(0xC8CDE0);
const Color kWall = Color::hex(0xE8ECF5);
const Color kControl = Color::hex(0xFFFFFF, 0.16f);

// An absent key succeeds and leaves `out` as it was. A value that is not a number is turned into
// -1, so it fails the same range check as a negative one. The check is written as a negated "in
// range" so that NaN, for which every comparison is false, is refused too.
bool readSeconds(const nlohmann::json& j, const char* key, double& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  const double s = it->is_number() ? it->get<double>() : -1;
  if (!(s >= 0 && s <= AdvertisingConfig::kMaxSeconds)) {
    error = std::string("\"") + key + "\" must be a number of seconds from 0 to " +
            std::to_string(static_cast<int>(AdvertisingConfig::kMaxSeconds));
    return false;
  }
  out = it->get<double>();
  return true;
}

bool readText(const nlohmann::json& j, const char* key, std::string& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_string() || it->get<std::string>().empty()) {
    error = std::string("\"") + key + "\" must be a non-empty text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

// Fills a copy of `out` and assigns it back only at the very end. Fields absent from the JSON
// therefore keep the values the caller passed in, and a failure at any check leaves `out`
// untouched.
bool AdvertisingConfig::fromJson(const nlohmann::json& j, AdvertisingConfig& out, std::string& error) {
  if (!j.is_object()) {
    error = "expected an object";
    return false;
  }
  AdvertisingConfig c = out;
  static const char* const kKnown[] = {"comment", "gameId", "videoPlacement", "rewardedVideoPlacement", "testMode",
                                       "loadSeconds", "interstitialSeconds", "rewardedSeconds", "skipAfterSeconds",
                                       "failure"};
  // An unknown key is an error rather than ignored, so a misspelt field cannot quietly leave its
  // old value in force. "comment" is accepted, but its value is never read. A new field has to be
  // added to kKnown as well as read below.
  for (const auto& item : j.items()) {
    const std::string& key = item.key();
    if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return key == k; }) == std::end(kKnown)) {
      error = "unknown field '" + key + "'";
      return false;
    }
  }
  if (!readText(j, "gameId", c.gameId, error) || !readText(j, "videoPlacement", c.videoPlacement, error) ||
      !readText(j, "rewardedVideoPlacement", c.rewardedVideoPlacement, error) ||
      !readSeconds(j, "loadSeconds", c.loadSeconds, error) ||
      !readSeconds(j, "interstitialSeconds", c.interstitialSeconds, error) ||
      !readSeconds(j, "rewardedSeconds", c.rewardedSeconds, error) ||
      !readSeconds(j, "skipAfterSeconds", c.skipAfterSeconds, error))
    return false;
  if (auto it = j.find("testMode"); it != j.end()) {
    if (!it->is_boolean()) {
      error = "\"testMode\" must be true or false";
      return false;
    }
    c.testMode = it->get<bool>();
  }
  if (auto it = j.find("failure"); it != j.end()) {
    const std::string f = it->is_string() ? it->get<std::string>() : "";
    if (f == "none") c.failure = AdFailureMode::None;
    else if (f == "neverReady") c.failure = AdFailureMode::NeverReady;
    else if (f == "failToShow") c.failure = AdFailureMode::FailToShow;
    else {
      error = "\"failure\" must be \"none\", \"neverReady\" or \"failToShow\"";
      return false;
    }
  }
  // Tested on the merged values, so a file that sets one placement can still clash with the kept
  // name of the other. knownPlacement() compares the video name first: with equal names the
  // rewarded kind could never be chosen, and both would share one entry in loading_.
  if (c.videoPlacement == c.rewardedVideoPlacement) {
    error = "\"videoPlacement\" and \"rewardedVideoPlacement\" must differ";
    return false;
  }
  out = c;
  return true;
}

Advertising::Advertising(Engine& engine, AdvertisingConfig config) : engine_(engine), config_(std::move(config)) {}

Advertising::~Advertising() = default;

Advertising* Advertising::instance() {
  Engine* e = Engine::current();
  return e ? e->get<Advertising>() : nullptr;
}

const char* Advertising::resultName(AdResult r) {
  switch (r) {
    case AdResult::Failed: return "failed";
    case AdResult::Skipped: return "skipped";
    case AdResult::Finished: return "finished";
  }
  return "?";
}

// A show already running keeps the length copied into current_, and loads under way keep their
// remaining time. skipAfterSeconds is read from config_ each time, so a new value applies to the
// running show at once.
void Advertising::configure(const AdvertisingConfig& config) { config_ = config; }

// `kind` may be null, and it is written only when the placement is known.
bool Advertising::knownPlacement(std::string_view placement, AdKind* kind) const {
  AdKind k;
  if (placement == config_.videoPlacement) k = AdKind::Interstitial;
  else if (placement == config_.rewardedVideoPlacement) k = AdKind::Rewarded;
  else return false;
  if (kind) *kind = k;
  return true;
}

void Advertising::startLoading(const std::string& placement) { loading_[placement] = config_.loadSeconds; }

// The caller gets the text at once through `error`, receivers get it with the next deliver(). The
// copy has to be made first because the message is then moved into the queue.
void Advertising::queueError(std::string message, std::string* error) {
  if (error) *error = message;
  pending_.push_back({Pending::Error, std::move(message)});
}

// A repeated call updates only the test mode; the loads are not started again, so placements that
// are ready stay ready.
void Advertising::initialize(std::string_view gameId, bool testMode) {
  if (gameId.empty()) {
    queueError("Advertising: refused to initialise without a game id", nullptr);
    return;
  }
  testMode_ = testMode;
  if (initialized_) return;
  initialized_ = true;
  Log::info("Advertising: initialised for '" + std::string(gameId) + "'" + (testMode ? " in test mode" : ""));
  startLoading(config_.videoPlacement);
  startLoading(config_.rewardedVideoPlacement);
}

// Nothing is ready while a show is on screen, even if the placement's next copy has already
// loaded.
bool Advertising::isReady(std::string_view placement) const {
  if (!initialized_ || showing() || !knownPlacement(placement)) return false;
  auto it = loading_.find(placement);
  return it != loading_.end() && it->second <= 0;
}

// Each refusal queues its error and returns false through the comma operator. True means the
// request was accepted, not that an advertisement played: in the FailToShow mode the failure
// arrives later through onAdFinished().
bool Advertising::show(std::string_view placement, std::string* error) {
  AdKind kind;
  if (!initialized_) return queueError("Advertising: show before initialisation", error), false;
  if (!knownPlacement(placement, &kind))
    return queueError("Advertising: unknown placement '" + std::string(placement) + "'", error), false;
  if (showing()) return queueError("Advertising: an advertisement is already on screen", error), false;
  // The other reasons for isReady() to be false have been ruled out above, so this message stands
  // for a load that is not complete.
  if (!isReady(placement))
    return queueError("Advertising: placement '" + std::string(placement) + "' is not ready", error), false;

  const std::string name(placement);
  startLoading(name);  // the next copy loads while this one plays
  // No overlay is built here, shown_ is not raised and no Started entry is queued; receivers get
  // only the Finished entry with the Failed result.
  if (config_.failure == AdFailureMode::FailToShow) {
    ++finished_[static_cast<int>(AdResult::Failed)];
    pending_.push_back({Pending::Finished, name, AdResult::Failed});
    return true;
  }
  // Must be set before buildOverlay(), whose closing refreshOverlay() reads current_ and not its
  // parameter.
  current_ = Shown{name, kind, 0, kind == AdKind::Rewarded ? config_.rewardedSeconds : config_.interstitialSeconds};
  buildOverlay(current_);
  ++shown_;
  pending_.push_back({Pending::Started, name});
  return true;
}

// Does nothing unless an interstitial has played for skipAfterSeconds and has not reached its end.
// The 1e-9 absorbs rounding in the summed frame times: adding 0.1 ten times as doubles gives
// 0.9999999999999999, which would otherwise miss a limit of 1.
void Advertising::skip() {
  if (showing() && current_.kind == AdKind::Interstitial && current_.elapsed + 1e-9 >= config_.skipAfterSeconds &&
      current_.elapsed < current_.length)
    end(AdResult::Skipped);
}

void Advertising::back() {
  if (!showing()) return;
  if (current_.elapsed + 1e-9 >= current_.length) close();
  else skip();
}

void Advertising::close() {
  if (showing() && current_.elapsed + 1e-9 >= current_.length) end(AdResult::Finished);
}

// The one way out of a show, also when the overlay is already gone. A destroyed object exists
// until the end of the frame, so the references are dropped here by hand.
void Advertising::end(AdResult result) {
  if (SceneObject* o = overlay_.get()) engine_.destroy(*o);
  overlay_.reset();
  skipButton_.reset();
  closeButton_.reset();
  countdown_.reset();
  ++finished_[static_cast<int>(result)];
  // Queued before current_ is cleared, since the placement name is taken from it. The empty name
  // left afterwards is how afterUpdate() knows that no show is in progress.
  pending_.push_back({Pending::Finished, current_.placement, result});
  current_ = Shown{};
}

// The range check makes a value cast from outside the enum give 0 instead of reading past the
// array.
int Advertising::finishedCount(AdResult r) const {
  const int i = static_cast<int>(r);
  return i >= 0 && i < 3 ? finished_[i] : 0;
}

// Adding a receiver twice changes nothing, and the first owner stays in force. Without an owner
// the handle has generation 0, which the checks below treat as "never expires": such a receiver
// stays until removeReceiver().
void Advertising::addReceiver(AdReceiver& receiver, const Object* owner) {
  for (const Receiver& r : receivers_)
    if (r.receiver == &receiver) return;
  receivers_.push_back({&receiver, owner ? owner->handle() : HandleId{}});
}

void Advertising::removeReceiver(AdReceiver& receiver) {
  std::erase_if(receivers_, [&](const Receiver& r) { return r.receiver == &receiver; });
}

// Receivers whose owner has died may linger in the list until deliver() next has something to
// send, so they are left out of the count here.
size_t Advertising::receiverCount() const {
  return static_cast<size_t>(std::count_if(receivers_.begin(), receivers_.end(), [](const Receiver& r) {
    return r.owner.generation == 0 || HandleTable::alive(r.owner);
  }));
}

void Advertising::afterUpdate() {
  const double dt = engine_.time().unscaledDeltaTime();
  if (initialized_ && config_.failure != AdFailureMode::NeverReady) {
    for (auto& [placement, left] : loading_) {
      // A finished load stays at zero and is passed over, so Ready is queued once per load. With
      // loadSeconds 2 and frames of 0.5 s, the count goes 1.5, 1, 0.5, 0 and Ready is queued on
      // the fourth frame.
      if (left <= 0) continue;
      left -= dt;
      if (left <= 1e-9) {
        left = 0;
        pending_.push_back({Pending::Ready, placement});
      }
    }
  }
  // Tests the recorded placement rather than showing(), so that a show whose overlay has vanished
  // is still noticed and gets its Finished entry.
  if (!current_.placement.empty()) {
    if (!showing()) {
      // The overlay was taken down from outside (the program ending): the show ends there.
      end(AdResult::Skipped);
    } else {
      // The time runs on past the length without ending the show: it stays up until the player
      // closes it.
      current_.elapsed += dt;
      refreshOverlay();
    }
  }
  deliver();
}

void Advertising::deliver() {
  // Receivers may show, add or remove receivers from inside a callback: work on copies.
  while (!pending_.empty()) {
    std::vector<Pending> batch;
    // Entries queued by callbacks land in the now empty pending_ and are sent by the next pass of
    // the loop, still in this frame.
    batch.swap(pending_);
    std::erase_if(receivers_, [](const Receiver& r) { return r.owner.generation != 0 && !HandleTable::alive(r.owner); });
    // A receiver added during this batch is not in the copy and starts with the next batch.
    const std::vector<Receiver> receivers = receivers_;
    for (const Pending& p : batch) {
      if (p.kind == Pending::Error) Log::warning(p.text);
      if (p.kind == Pending::Finished)
        Log::info("Advertising: '" + p.text + "' ended: " + resultName(p.result));
      for (const Receiver& r : receivers) {
        // Checked again before every call, because an earlier callback of the batch may have
        // destroyed the owner.
        if (r.owner.generation != 0 && !HandleTable::alive(r.owner)) continue;
        if (std::find_if(receivers_.begin(), receivers_.end(), [&](const Receiver& x) { return x.receiver == r.receiver; }) ==
            receivers_.end())
          continue;  // removed by an earlier callback of this batch
        switch (p.kind) {
          case Pending::Ready: r.receiver->onAdReady(p.text); break;
          case Pending::Error: r.receiver->onAdError(p.text); break;
          case Pending::Started: r.receiver->onAdStarted(p.text); break;
          case Pending::Finished: r.receiver->onAdFinished(p.text, p.result); break;
        }
      }
    }
  }
}

// Keeps at most one control active: skip disappears at the moment close appears. If
// skipAfterSeconds is not below the length, skip never shows and the advertisement has to play
// out.
void Advertising::refreshOverlay() {
  const double left = std::max(0.0, current_.length - current_.elapsed);
  const bool over = left <= 1e-9;
  if (SceneObject* b = skipButton_.get())
    b->setActive(!over && current_.kind == AdKind::Interstitial && current_.elapsed + 1e-9 >= config_.skipAfterSeconds);
  if (SceneObject* b = closeButton_.get()) b->setActive(over);
  if (Text* t = countdown_.get()) {
    // Rounds up, so 4.2 s left reads 5 and the text does not reach 0 before the end. Taking off
    // 1e-9 keeps a rounding excess such as 3.0000000005 from reading 4.
    const int seconds = static_cast<int>(std::ceil(left - 1e-9));
    if (over) t->text = current_.kind == AdKind::Rewarded ? "Reward earned" : "";
    else t->text = (current_.kind == AdKind::Rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds);
  }
}

void Advertising::buildOverlay(const Shown& shown) {
  Scene& scene = engine_.scene();
  SceneObject& root = scene.createObject("AdOverlay");
  root.addComponent<Canvas>().sortingOrder = 2000;
  rect(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // Opened last, so it is the top modal window: it takes every press, and the back key does
  // what the control on offer does (skip, or close at the end); before either it does nothing.
  auto& modal = root.addComponent<ModalWindow>();
  modal.onBack.listeners.subscribe(&modal, [this] { back(); });

  // The shade covers the whole view and takes every press: nothing under the overlay reacts.
  SceneObject& shade = scene.createObject("AdShade", &root);
  rect(shade, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  shade.addComponent<Image>().color = kShade;

  SceneObject& card = scene.createObject("AdCard", &root);
  rect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {920, 1420}, {0, -20});
  auto& cardImage = card.addComponent<Image>();
  cardImage.shape = ImageShape::RoundedRect;
  cardImage.cornerRadius = 64;
  cardImage.color = kCard;
  cardImage.shadow = true;

  Image& tag = image(scene, card, "AdTag", ImageShape::RoundedRect, kControl, {testMode_ ? 260.0f : 130.0f, 72}, {0, 620}, 36);
  tag.raycastTarget = false;
  label(scene, tag.gameObject(), "AdTagLabel", testMode_ ? "Test ad" : "Ad", 38, true, {260, 72}, {0, 0}).color = kSoft;

  label(scene, card, "AdTitle", "Endless mode", 104, true, {880, 140}, {0, 480}).color = kAccent;
  label(scene, card, "AdBody", "Stage after stage of new cups.\nYour best run is kept.", 46, false,
        {860, 150}, {0, 340})
      .color = kSoft;

  // The art: a cup with a tall, teetering stack of the game's shapes.
  const struct {
    // The base is 426 wide, the 400 between the wall centres plus one wall width of 26, so it ends
    // flush with their outer sides. Moving a wall means changing the base too.
    ImageShape shape;
    unsigned rgb;
    float w, h, x, y;
  } art[] = {
      {ImageShape::RoundedRect, 0xE8ECF5, 26, 300, -200, -260},  // left wall
      {ImageShape::RoundedRect, 0xE8ECF5, 26, 300, 200, -260},   // right wall
      {ImageShape::RoundedRect, 0xE8ECF5, 426, 26, 0, -410},     // bottom
      {ImageShape::RoundedRect, 0x5EC8F2, 170, 170, -85, -310},
      {ImageShape::Circle, 0xF27B9B, 180, 180, 90, -305},
      {ImageShape::RoundedRect, 0x9BE36B, 150, 150, 10, -150},
      {ImageShape::Circle, 0x5EC8F2, 120, 120, -40, -20},
      {ImageShape::RoundedRect, 0xF27B9B, 110, 110, 45, 80},
      {ImageShape::Circle, 0x9BE36B, 80, 80, 10, 170},
  };
  int part = 0;
  for (const auto& a : art)
    image(scene, card, "AdArt" + std::to_string(part++), a.shape, a.rgb == 0xE8ECF5 ? kWall : Color::hex(a.rgb), {a.w, a.h},
          {a.x, a.y}, a.shape == ImageShape::Circle ? 0 : 18)
        .raycastTarget = false;

  // Where to find it, as a line of text: nothing on the card looks like a button it is not.
  label(scene, card, "AdCallToAction", "Play it from the menu,\nafter the last level.", 50, true, {860, 150},
        {0, -540})
      .color = kAccent;

  Text& countdown = label(scene, root, "AdCountdown", "", 44, true, {520, 90}, {0, 0});
  countdown.color = kSoft;
  auto* countdownRect = countdown.getComponent<RectTransform>();
  // Anchor and pivot both sit in the top left corner, so the offset below places the text 60 in
  // from the left edge and 50 down from the top.
  countdownRect->anchorMin = countdownRect->anchorMax = {0, 1};
  countdownRect->pivot = {0, 1};
  countdownRect->anchoredPosition = {60, -50};
  countdown.alignment = TextAlign::Left;

  // The controls, top right: skip (interstitials, after a few seconds) and close (at the end).
  auto control = [&](const char* name, const char* text, glm::vec2 size, void (Advertising::*action)()) -> SceneObject& {
    SceneObject& b = scene.createObject(name, &root);
    // Both controls are placed in the same corner, which works because refreshOverlay() never has
    // both active.
    RectTransform& r = rect(b, {1, 1}, {1, 1}, size, {-40, -40});
    r.pivot = {1, 1};
    auto& img = b.addComponent<Image>();
    img.shape = ImageShape::RoundedRect;
    // Half the height gives fully round ends: 55 for the 110 high controls.
    img.cornerRadius = size.y / 2;
    img.color = kControl;
    auto& button = b.addComponent<Button>();
    // Owned by the button: the call goes away with the overlay.
    button.clicked.subscribe(&button, [this, action] { (this->*action)(); });
    label(scene, b, std::string(name) + "Label", text, 48, true, size, {0, 0}).color = Color::white();
    b.setActive(false);
    return b;
  };
  skipButton_ = Ref<SceneObject>(&control("AdSkipButton", "Skip", {240, 110}, &Advertising::skip));
  closeButton_ = Ref<SceneObject>(&control("AdCloseButton", "Close", {260, 110}, &Advertising::close));
  countdown_ = Ref<Text>(&countdown);
  overlay_ = Ref<SceneObject>(&root);
  // Keeps the overlay through a scene change, so the show goes on and can still be closed in the
  // new scene.
  engine_.keepAcrossLoads(root);
  // Needs the references assigned above. It fills in the countdown before the first afterUpdate(),
  // and with skipAfterSeconds 0 it offers skip on an interstitial straight away.
  refreshOverlay();
  Log::info(std::string("Advertising: showing '") + shown.placement + "' (" +
            (shown.kind == AdKind::Rewarded ? "rewarded" : "interstitial") + ")");
}

}  // namespace engine
