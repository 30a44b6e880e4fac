#pragma once
/// @file
/// Drawable: the base of every component the renderer draws in the world (sprites, particle
/// systems, world texts). The renderer keeps the enabled ones, keeps each one's answer to
/// whether the main camera sees its bounds (visible / invisible calls) and tests again every
/// frame what can have changed (boundsFollowTransform()), and draws the visible ones in
/// sortingOrder order, ties in creation order.

#include "platform/render/bounds.h"
#include "platform/scene/component.h"

namespace engine {

class SdlCanvas;
struct CameraView;

class Drawable : public Component {
 public:
  /// Draw order: higher draws later (on top). Equal orders draw in creation order.
  int sortingOrder = 0;

  /// The world-space box the drawing covers now, from the object's world transform.
  virtual Bounds2D bounds() const = 0;
  /// Whether the main camera's view holds it: the last visibility pass's answer, brought up to
  /// date first when passes were skipped since (frames nobody saw).
  bool isVisible() const;
  /// True while bounds() can change only with a transform up the object's chain or a Watched
  /// field of the drawable: the visibility pass then tests it again only when one of those
  /// changed (or it calls boundsChanged()). Otherwise (the default) it is tested every frame.
  virtual bool boundsFollowTransform() const { return false; }

  /// Engine calls: sign the drawable in and out with the renderer, then run the hooks below.
  /// Final so that no subclass can skip them.
  void onEnable() final;
  void onDisable() final;

  /// Draws into `canvas` with the view's world-to-pixel mapping. Called by the renderer only,
  /// during render(); must not change the scene.
  virtual void draw(SdlCanvas& canvas, const CameraView& view) = 0;

 protected:
  /// Run after the drawable joined the renderer (onEnable) / after it left it (onDisable).
  virtual void onEnabled() {}
  virtual void onDisabled() {}
  /// Tells the visibility pass that bounds() changed in a way boundsFollowTransform() does not
  /// cover (a particle system that starts emitting).
  void boundsChanged();

 private:
  friend class Renderer;
  bool visible_ = false;
  bool inRenderer_ = false;  // signed in with the renderer
  uint64_t testedPass_ = 0;  // the last visibility pass that tested it
};

}  // namespace engine
