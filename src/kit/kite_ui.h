#pragma once
/// @file
/// Kite::UI: the kit's button for user-interface elements and the small feedback animations
/// that make it react to the finger.
///
/// KiteButton turns the UI's pointer notifications into five events, all silent while it is not
/// interactive. ButtonListener is the base of components that react to its click; UIAnim the
/// base of feedback animations (ColorUIAnim, SizeUIAnim) that play Positive on press (or pointer
/// enter) and Negative on release (or pointer exit). Every animation here is a one-shot tween.

#include <vector>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/tween/ease.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace Kite::UI {

/// A button for a UI element (it needs a raycast-target graphic on its object or a child to be
/// hit). Notifications arrive from the UI system at the start of a frame; while not interactive
/// they are dropped (not replayed later).
class KiteButton : public engine::Component,
                   public engine::PointerDownHandler,
                   public engine::PointerUpHandler,
                   public engine::PointerClickHandler,
                   public engine::PointerEnterHandler,
                   public engine::PointerExitHandler {
 public:
  /// Authored calls run on each click (or on each press with _clickIsPointerDown); code may
  /// listen through Clicked.listeners (called after the authored calls).
  engine::AuthoredEvent Clicked;
  /// Alpha given to the element's graphics while not interactive.
  float _disabledAlpha = 0.7f;
  /// True: the click is raised at the press itself and the UI's click notification is ignored.
  bool _clickIsPointerDown = false;

  /// Raised on press, release, pointer enter and pointer exit (filled by code; subscribe with an
  /// owner so a destroyed listener is never called).
  engine::Event<> PointerDown;
  engine::Event<> PointerUp;
  engine::Event<> MouseEnter;
  engine::Event<> MouseExit;

  bool IsInteractive() const { return _isInteractive; }
  /// Dims (to _disabledAlpha) or undims (to alpha 1) every graphic on this object and its active
  /// descendants with zero-length alpha tweens — whether or not the value changes — then stores
  /// it. The alpha replaces whatever alpha the graphics had.
  void SetInteractable(bool value);
  void SetPointerDownAsClick() { _clickIsPointerDown = true; }

  void onPointerDown(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;
  void onPointerClick(const engine::PointerEvent& e) override;
  void onPointerEnter(const engine::PointerEvent& e) override;
  void onPointerExit(const engine::PointerEvent& e) override;

 private:
  bool _isInteractive = true;
};

/// Base of components that react to the click of the KiteButton on their object (a KiteButton
/// is added when the object has none). Subscribed exactly while enabled.
class ButtonListener : public engine::Component {
 public:
  /// The button listened to (set when enabled).
  KiteButton* Button() const { return button_.get(); }
  /// Called on every click of the button while this component is enabled.
  virtual void OnClick() = 0;

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::Ref<KiteButton> button_;
  engine::SubscriptionToken token_ = 0;
};

enum class UIEvent {
  Click = 0,  ///< Positive on press, Negative on release
  Hover = 1,  ///< Positive on pointer enter, Negative on pointer exit
};

/// Base of the feedback animations. Each time it is enabled it subscribes Positive and Negative
/// to its button's events and never unsubscribes: enabling it again subscribes it once more (and
/// each event then plays it twice). A KiteButton is added when the object has none.
class UIAnim : public engine::Component {
 public:
  UIEvent eventType = UIEvent::Click;
  float duration = 0.2f;  ///< seconds, of every tween of the animation

  virtual void Positive() = 0;
  virtual void Negative() = 0;

  /// Engine call: adds the KiteButton when missing, then runs onAwake(). Final so that no
  /// subclass can skip it.
  void awake() final;
  void onEnable() override;

 protected:
  /// Run at the end of awake().
  virtual void onAwake() {}
};

/// Tints or fades the element's graphics: to `to` on Positive, back to the colours they had on
/// creation on Negative.
class ColorUIAnim : public UIAnim {
 public:
  engine::Color to{0, 0, 0, 0.7f};  ///< target colour (or alpha, or offset) of Positive
  bool isAlphaOnly = false;         ///< animate the alpha only
  bool isRelative = false;          ///< `to` is added to each graphic's captured colour (not clamped)
  /// The graphics animated, in order. Left empty, it is filled on creation with every graphic of
  /// the object and its descendants.
  std::vector<engine::Ref<engine::Graphic>> targetGraphics;
  /// Each target graphic's colour on creation, same index (not authored).
  std::vector<engine::Color> originalColors;

  void Positive() override;
  void Negative() override;

 protected:
  /// Fills targetGraphics when empty and captures their colours.
  void onAwake() override;

 private:
  // Every live target graphic (alpha only with isAlphaOnly) to its Positive colour, or back to
  // its captured one.
  void tweenAll(bool positive);
};

/// Shrinks or grows the element: to `to` on Positive, to `from` on Negative (z scale 0).
class SizeUIAnim : public UIAnim {
 public:
  glm::vec2 from{1.0f, 1.0f};  ///< rest scale
  glm::vec2 to{0.9f, 0.9f};    ///< pressed scale
  engine::Ease ease = engine::Ease::Linear;

  void Positive() override;
  void Negative() override;
};

}  // namespace Kite::UI
