/*
 * Routes pointer notifications through KiteButton's events to click listeners and feedback
 * animations. The button filters by its interactive flag, so components behind it need no check of
 * their own. Listeners and animations fetch or create the button on their own object in awake and
 * again when enabled, then subscribe to it. The animations answer with short tweens that are
 * released when they complete.
 */
#include "kit/kite_ui.h"

#include <functional>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tweens.h"

namespace Kite::UI {
namespace {

// Graphics on `o` and (when `activeOnly`, only active) descendants, depth first.
void collectGraphics(engine::SceneObject& o, bool activeOnly, std::vector<engine::Graphic*>& out) {
  // Graphics that are not maskable are left out, but their children are still searched.
  for (engine::Graphic* g : o.getComponents<engine::Graphic>())
    if (g->maskable()) out.push_back(g);
  // The active test applies to children; the object passed in is searched whatever its state.
  for (engine::SceneObject* child : o.transform().children())
    if (!activeOnly || child->activeInHierarchy()) collectGraphics(*child, activeOnly, out);
}

KiteButton& requireButton(engine::Component& c) {
  // Reusing an existing button lets several listeners and animations on one object share its
  // events.
  if (auto* b = c.getComponent<KiteButton>()) return *b;
  return c.gameObject().addComponent<KiteButton>();
}

}  // namespace

// ---------------------------------------------------------------- KiteButton

void KiteButton::SetInteractable(bool value) {
  // Without a tween service the dimming is skipped, but the flag below is still stored.
  if (engine::Tweens* tw = engine::Tweens::of(engine())) {
    std::vector<engine::Graphic*> graphics;
    collectGraphics(gameObject(), true, graphics);
    for (engine::Graphic* g : graphics) tw->fade(*g, value ? 1.0f : _disabledAlpha, 0.0f).setAutoKill();
  }
  _isInteractive = value;
}

void KiteButton::onPointerClick(const engine::PointerEvent&) {
  if (!_isInteractive) return;
  // With _clickIsPointerDown the press has already raised Clicked, so raising it here would run
  // the click twice.
  if (!_clickIsPointerDown) Clicked.invoke();
}

void KiteButton::onPointerDown(const engine::PointerEvent&) {
  if (!_isInteractive) return;
  // PointerDown listeners run before the click's, so press feedback starts ahead of the click's
  // action.
  PointerDown.raise();
  if (_clickIsPointerDown) Clicked.invoke();
}

void KiteButton::onPointerUp(const engine::PointerEvent&) {
  if (_isInteractive) PointerUp.raise();
}

void KiteButton::onPointerEnter(const engine::PointerEvent&) {
  if (_isInteractive) MouseEnter.raise();
}

void KiteButton::onPointerExit(const engine::PointerEvent&) {
  if (_isInteractive) MouseExit.raise();
}

// ---------------------------------------------------------------- ButtonListener

void ButtonListener::awake() { requireButton(*this); }

void ButtonListener::onEnable() {
  button_ = engine::Ref<KiteButton>(&requireButton(*this));
  token_ = button_->Clicked.listeners.subscribe(this, [this] { OnClick(); });
}

void ButtonListener::onDisable() {
  // The button may be gone by now; the Ref then reads null and there is nothing to unsubscribe
  // from.
  if (KiteButton* b = button_.get()) b->Clicked.listeners.unsubscribe(token_);
  token_ = 0;
}

// ---------------------------------------------------------------- UIAnim

void UIAnim::awake() {
  // The button is in place before onAwake, so a subclass can rely on it there.
  requireButton(*this);
  onAwake();
}

void UIAnim::onEnable() {
  KiteButton& b = requireButton(*this);
  // The choice is made at enable time, so changing eventType later does not move existing
  // subscriptions.
  if (eventType == UIEvent::Click) {
    b.PointerDown.subscribe(this, [this] { Positive(); });
    b.PointerUp.subscribe(this, [this] { Negative(); });
  } else {
    b.MouseEnter.subscribe(this, [this] { Positive(); });
    b.MouseExit.subscribe(this, [this] { Negative(); });
  }
}

// ---------------------------------------------------------------- ColorUIAnim

void ColorUIAnim::onAwake() {
  if (targetGraphics.empty()) {
    std::vector<engine::Graphic*> graphics;
    collectGraphics(gameObject(), false, graphics);
    for (engine::Graphic* g : graphics) targetGraphics.emplace_back(g);
  }
  originalColors.clear();
  // An empty entry still gets a colour, white, because tweenAll pairs the two lists by index.
  for (const auto& g : targetGraphics) originalColors.push_back(g ? g->tintColor() : engine::Color::white());
}

void ColorUIAnim::Positive() { tweenAll(true); }

void ColorUIAnim::Negative() { tweenAll(false); }

void ColorUIAnim::tweenAll(bool positive) {
  engine::Tweens* tw = engine::Tweens::of(engine());
  if (!tw) return;
  // Both sizes bound the loop, since the lists are public and may differ in length.
  for (size_t i = 0; i < targetGraphics.size() && i < originalColors.size(); ++i) {
    engine::Graphic* g = targetGraphics[i].get();
    if (!g) continue;
    const engine::Color& o = originalColors[i];
    // In relative mode a captured alpha of 0.5 and an offset of 0.2 give 0.7. The sum starts from
    // the captured colour, not the current one, so repeated presses don't add up.
    const engine::Color target = !positive  ? o
                                 : isRelative ? engine::Color(o.r + to.r, o.g + to.g, o.b + to.b, o.a + to.a)
                                              : to;
    if (isAlphaOnly) tw->fade(*g, target.a, duration).setAutoKill();
    else tw->color(*g, target, duration).setAutoKill();
  }
}

// ---------------------------------------------------------------- SizeUIAnim

void SizeUIAnim::Positive() {
  if (engine::Tweens* tw = engine::Tweens::of(engine()))
    tw->scale(transform(), glm::vec3(to, 0.0f), duration).setEase(ease).setAutoKill();
}

// Goes to the authored `from`, not to a captured scale: with the defaults, an element that began
// at 2 ends at 1 in x and y.
void SizeUIAnim::Negative() {
  if (engine::Tweens* tw = engine::Tweens::of(engine()))
    tw->scale(transform(), glm::vec3(from, 0.0f), duration).setEase(ease).setAutoKill();
}

}  // namespace Kite::UI
