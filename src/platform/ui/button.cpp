/*
 * Turns pointer notifications into button clicks and tints, and into slider values. Button's down,
 * up, enter and exit handlers set flags and call refreshTint(), which derives the look from them
 * and `interactable`; lateUpdate() repeats it, so changing that public field needs no call. Slider
 * input goes through fromPointer() to setValue(), which lays out the children and notifies
 * listeners only on a real change. Input and drawing share handleSpan(), so they agree on where
 * the handle travels.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/registration.h"
#include "platform/scene/scene_object.h"

namespace engine {

// ---------------------------------------------------------------- Button

void Button::awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(getComponent<Graphic>());
  refreshTint();
}

void Button::onDisable() {
  // A disabled component gets no release or exit, so the flags are dropped here. Clearing
  // childrenDimmed_ too lets the next refreshTint() dim the children again if the button is still
  // not interactable.
  pressed_ = hovered_ = false;
  if (Graphic* g = targetGraphic.get()) g->stateTint = Color::white();
  if (childrenDimmed_) tintChildren(gameObject(), Color::white());
  childrenDimmed_ = false;
}

void Button::lateUpdate() { refreshTint(); }

void Button::refreshTint() {
  if (Graphic* g = targetGraphic.get())
    g->stateTint = !interactable ? disabledTint : (pressed_ && hovered_) ? pressedTint : Color::white();
  // A disabled button looks disabled as a whole: its label or icon dims with it.
  if (childrenDimmed_ != !interactable) {
    childrenDimmed_ = !interactable;
    tintChildren(gameObject(), childrenDimmed_ ? disabledTint : Color::white());
  }
}

void Button::tintChildren(SceneObject& object, const Color& tint) {
  for (SceneObject* child : object.transform().children()) {
    if (child->getComponent<Button>()) continue;  // a button inside keeps its own tints
    for (Graphic* g : child->getComponents<Graphic>()) g->stateTint = tint;
    tintChildren(*child, tint);
  }
}

void Button::click() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.invoke();
  clicked.raise();
}

void Button::onPointerDown(const PointerEvent&) {
  if (!interactable) return;
  pressed_ = true;
  hovered_ = true;  // the press is over the button by definition
  refreshTint();
}

// Not guarded by `interactable`, so a button switched off during a press still forgets it.
void Button::onPointerUp(const PointerEvent&) {
  pressed_ = false;
  refreshTint();
}

void Button::onPointerClick(const PointerEvent&) { click(); }

void Button::onPointerEnter(const PointerEvent&) {
  hovered_ = true;
  refreshTint();
}

void Button::onPointerExit(const PointerEvent&) {
  // pressed_ stays set, so returning with the button still held shows the pressed tint again.
  hovered_ = false;
  refreshTint();
}

// ---------------------------------------------------------------- Slider

float Slider::clampValue(float v) const {
  // The limits may come in either order, but std::clamp needs them sorted. NaN and infinities
  // become the lower one.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can leave the range: within 0.4 to 3.6, an input of 3.6 rounds to 4 and is held to 3.
  if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void Slider::setValueWithoutNotify(float v) {
  value_ = clampValue(v);
  layoutChildren();
}

void Slider::setValue(float v) {
  const float next = clampValue(v);
  if (next == value_) return;
  value_ = next;
  layoutChildren();
  notify();
}

float Slider::normalizedValue() const {
  const float span = maxValue - minValue;
  // Reversed limits work too: from 10 to 0, a value of 4 gives -6 / -10 = 0.6.
  return span == 0 ? 0 : std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::onAwake() { value_ = clampValue(value_); }

void Slider::onEnable() { layoutChildren(); }

void Slider::notify() {
  // Copied so both events deliver the same number even if an authored call sets the value again.
  const float v = value_;
  onValueChanged.invoke(v);
  valueChanged.raise(v);
}

void Slider::layoutChildren() {
  const float t = normalizedValue();
  if (SceneObject* fill = fillRect.get())
    if (auto* rt = fill->getComponent<RectTransform>()) {
      rt->anchorMin.x = 0;
      rt->anchorMax.x = t;
    }
  if (SceneObject* handle = handleRect.get())
    if (auto* rt = handle->getComponent<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = t;
}

void Slider::handleSpan(const PixelRect& r, float& x0, float& x1) const {
  // The drawn handle's centre stops one radius short of each end: 200 by 40 pixels at x 0 gives 20
  // to 180. A handle child is anchored across the full width, so it needs no inset.
  const float inset = handleRect ? 0.0f : std::min(r.h * 0.5f, r.w * 0.5f);
  x0 = r.x + inset;
  x1 = r.x + r.w - inset;
}

void Slider::fromPointer(const PointerEvent& e) {
  if (!interactable) return;
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  float x0, x1;
  handleSpan(rt->pixelRect(), x0, x1);
  setNormalizedValue(x1 > x0 ? (e.position.x - x0) / (x1 - x0) : 0.0f);
}

void Slider::onPointerDown(const PointerEvent& e) { fromPointer(e); }
void Slider::onDrag(const PointerEvent& e) { fromPointer(e); }

void Slider::draw(DrawContext& dc, const UIDrawArgs& args) const {
  const PixelRect& r = args.rect;
  if (r.w <= 0 || r.h <= 0) return;
  const Color base = drawColor();
  auto tinted = [&](Color c) { return Color(c.r * stateTint.r, c.g * stateTint.g, c.b * stateTint.b, c.a * base.a); };
  float x0, x1;
  handleSpan(r, x0, x1);
  const float handleX = x0 + (x1 - x0) * normalizedValue();
  // The track is a fully rounded bar of 40% of the height (all of it under a fill child); the
  // built-in handle is a circle of the full height with a soft shadow.
  const float barH = fillRect ? r.h : r.h * 0.4f;
  const PixelRect bar{r.x, r.y + (r.h - barH) * 0.5f, r.w, barH};
  if (base.a > 0) dc.fillRoundedRect(bar, barH * 0.5f, base);
  if (!fillRect && handleX > bar.x) {
    PixelRect fill = bar;
    // Reaches half a bar height past the handle's centre, so the rounded end is centred on it.
    fill.w = std::min(handleX - bar.x + barH * 0.5f, bar.w);
    dc.fillRoundedRect(fill, barH * 0.5f, tinted(fillColor));
  }
  if (!handleRect) {
    const float radius = std::min(r.h, r.w) * 0.5f;
    dc.fillCircle({handleX, r.y + r.h * 0.5f + radius * 0.08f}, radius, Color(0, 0, 0, 0.18f * base.a));
    dc.fillCircle({handleX, r.y + r.h * 0.5f}, radius, tinted(handleColor));
  }
}

}  // namespace engine
