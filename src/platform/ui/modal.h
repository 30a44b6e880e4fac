#pragma once
/// @file
/// Modal windows and the back key: the two rules every screen of the game shares.
///
/// A ModalWindow is open while it is enabled on an object that is active in the hierarchy.
/// Open windows form a stack in the order they were opened (the last one opened is on top):
///  - the top window takes every press: the pointer hits only raycast targets inside it, a
///    press anywhere else (on UI below it or on the play field) does nothing, and
///    Input::pointerOverUI() is true wherever the pointer is, so world input ignores presses;
///  - open windows are drawn above every other part of the user interface, in stack order,
///    whatever canvas or place in the hierarchy they sit in.
///
/// The back key (Escape; the back button of a phone) is handled by the UI system once per
/// frame, after the pointer: it runs the `onBack` calls of the top open window; with no
/// window open, those of the BackAction enabled last (the screen's own back: pause a level,
/// go back from a menu). A window without `onBack` calls swallows the key. A screen joins
/// both rules by carrying the component and authoring its calls; no code is needed.

#include <cstdint>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"

namespace engine {

class Scene;
class SceneObject;

/// Makes its object a modal window while the component is enabled and the object is active.
/// Scene-file name "ModalWindow".
class ModalWindow final : public Component {
 public:
  /// "onBack": calls run when the back key goes down while this is the top open window
  /// (e.g. click the window's close or resume button). None: the key is swallowed.
  AuthoredEvent onBack;

  /// Increases with every opening; the open window with the highest is on top.
  std::uint64_t openedOrder() const { return order_; }

  ~ModalWindow() override;
  void awake() override;
  void onEnable() override;
  void onDisable() override;

  /// The top open window of `scene`, or nullptr when none is open.
  static ModalWindow* top(const Scene& scene);

 private:
  std::uint64_t order_ = 0;
  bool indexed_ = false;
  const SceneObject* indexedOn_ = nullptr;  // the object it is listed on in the UI index
};

/// A screen's own answer to the back key, used when no modal window is open: the level's
/// (open the pause panel), a menu's (go back). When several are enabled, the one enabled
/// last answers. Scene-file name "BackAction".
class BackAction final : public Component {
 public:
  /// "onBack": calls run on the back key.
  AuthoredEvent onBack;

  /// Increases with every enable; the enabled one with the highest answers.
  std::uint64_t enabledOrder() const { return order_; }
  /// Ends the program (authored "BackAction.Quit": the back key of the first screen).
  void quit();

  ~BackAction() override;
  void awake() override;
  void onEnable() override;

  /// The BackAction of `scene` that answers the back key now, or nullptr.
  static BackAction* current(const Scene& scene);

 private:
  std::uint64_t order_ = 0;
  bool indexed_ = false;
};

/// Runs the back key's calls for `scene` as described above. Returns whether anything took the
/// key (an open window, or a BackAction). Called by the UI system; tests may call it directly.
bool dispatchBack(const Scene& scene);

}  // namespace engine
