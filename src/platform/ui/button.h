#pragma once
/// @file
/// Button and Slider: the interactive user-interface components. Both react to the pointer
/// notifications of pointer.h and need a raycast target (a Graphic) on their object or a child
/// to be hit.

#include "platform/scene/authored.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace engine {

/// A clickable element. A click needs the press and the release both on the button (or its
/// children). While pressed with the pointer over it, its target graphic takes `pressedTint`;
/// while not interactable, its target graphic and the graphics of its children (its label or
/// icon; not those under a button of their own) take `disabledTint`, and clicks are ignored.
class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler,
               public PointerEnterHandler,
               public PointerExitHandler {
 public:
  bool interactable = true;
  /// Authored calls run on each click, before `clicked`.
  AuthoredEvent onClick;
  /// Code listeners of each click (after the authored calls). Subscribe with an owner so a
  /// destroyed listener is never called.
  Event<> clicked;
  /// The graphic that shows the pressed and disabled tints; the Graphic on this object when
  /// not set.
  Ref<Graphic> targetGraphic;
  Color pressedTint = Color(0.82f, 0.82f, 0.82f, 1);
  Color disabledTint = Color(0.75f, 0.75f, 0.75f, 0.5f);

  void setInteractable(bool value) { interactable = value; }
  /// Runs the click (authored calls, then `clicked`) if interactable, as a real click would.
  void click();
  /// True between a press on the button and its release.
  bool isPressed() const { return pressed_; }

  void awake() override;
  void onDisable() override;
  void lateUpdate() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;
  void onPointerEnter(const PointerEvent& e) override;
  void onPointerExit(const PointerEvent& e) override;

 private:
  void refreshTint();
  void tintChildren(SceneObject& object, const Color& tint);
  bool pressed_ = false;
  bool hovered_ = false;
  bool childrenDimmed_ = false;
};

/// A horizontal slider: a value within [minValue, maxValue] set by pressing on the track (the
/// value jumps there) and dragging. The slider is itself a Graphic: it draws a rounded track
/// in `color`, the filled part in `fillColor` and a round handle in `handleColor`. When
/// `fillRect` / `handleRect` name child objects, those are laid out instead of the drawn fill /
/// handle (their anchors' x follow the value); with a fill child the track takes the full height.
class Slider : public Graphic, public PointerDownHandler, public DragHandler {
 public:
  Slider() { color = Color::hex(0xD9DEE8); }
  float minValue = 0;
  float maxValue = 1;
  /// Values are rounded to whole numbers.
  bool wholeNumbers = false;
  bool interactable = true;
  /// Authored calls run on each change of the value. A call to a method taking a number that is
  /// written without "arg" receives the new value; calls with "arg" get their authored value.
  AuthoredValueEvent onValueChanged;
  /// Code listeners of each change, with the new value (after the authored calls).
  Event<float> valueChanged;
  Ref<SceneObject> fillRect;    ///< optional child laid out as the filled part
  Ref<SceneObject> handleRect;  ///< optional child laid out as the handle
  Color fillColor = Color::hex(0x4CB6F2);
  Color handleColor = Color::white();

  float value() const { return value_; }
  /// Sets the value (clamped to the range, rounded for whole numbers); when it changes, runs
  /// onValueChanged and valueChanged once.
  void setValue(float v);
  /// The same without notifying anybody.
  void setValueWithoutNotify(float v);
  /// The value as a fraction (0..1) of the range.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void onEnable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  bool dragsAtOnce() const override { return true; }
  void draw(DrawContext& dc, const UIDrawArgs& args) const override;

 private:
  friend void registerUiComponents();
  float clampValue(float v) const;
  void fromPointer(const PointerEvent& e);
  void layoutChildren();
  void notify();
  // The x span (pixels) that the handle's centre travels, for drawing and for the pointer.
  void handleSpan(const PixelRect& r, float& x0, float& x1) const;

  void onAwake() override;
  float value_ = 0;
};

}  // namespace engine
