#pragma once
/// @file
/// User-interface graphics: the Graphic base (colour, raycast target, tint), Image and Text.
/// Graphics are drawn by the UI system in hierarchy order under their Canvas, each inside the
/// pixel rectangle of the RectTransform on its object. Sizes are in reference units (1/1080 of
/// the view's width) and scale with the window.

#include <string>

#include "platform/math/color.h"
#include "platform/render/draw_context.h"
#include "platform/render/tintable.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"

namespace engine {

/// What a graphic needs to draw itself.
struct UIDrawArgs {
  PixelRect rect;     ///< the graphic's rectangle, window pixels
  float scale = 1;    ///< window pixels per reference unit, including the objects' scales (the smaller axis)
  /// The same along the larger axis: corner radii use it (and are cut to half the rectangle's
  /// shorter side), so a rounded bar squeezed along one axis keeps round ends.
  float cornerScale = 1;
};

/// Base of everything the user interface draws. Implements Tintable, so colour and alpha
/// tweens work on it as on sprites. Every graphic is maskable.
class Graphic : public Component, public Tintable {
 public:
  /// Base colour, multiplied into whatever the graphic draws (alpha included).
  Color color = Color::white();
  /// Whether the pointer hits this graphic: a hit target blocks the play field under it and
  /// receives pointer notifications.
  bool raycastTarget = true;

  /// Temporary multiplier set by interactive components (a button's pressed or disabled look);
  /// not authored, not part of the tint. Left at white by everything else.
  Color stateTint = Color::white();

  /// Maskable graphics take part in masking and group fades; in this engine all of them do.
  bool maskable() const { return true; }

  Color tintColor() const override { return color; }
  void setTintColor(const Color& c) override { color = c; }

  /// The colour to draw with: `color` times `stateTint`.
  Color drawColor() const;
  /// The RectTransform on this object, or nullptr (then the graphic is neither drawn nor hit).
  RectTransform* rectTransform() const { return getComponent<RectTransform>(); }

  /// Draws the graphic into `args.rect`. Called by the UI system during render, only while the
  /// graphic is enabled on an active object under a canvas. Must not change the scene.
  virtual void draw(DrawContext& dc, const UIDrawArgs& args) const = 0;

  ~Graphic() override;
  /// Makes the graphic known to the UI; subclasses use onAwake() instead.
  void awake() final;

 protected:
  /// Called once on creation, like awake(), for subclasses.
  virtual void onAwake() {}

 private:
  const SceneObject* indexedOn_ = nullptr;
};

enum class ImageShape { Rect, RoundedRect, Circle };

/// A filled shape: rectangle, rounded rectangle or circle (the largest circle inside the
/// rectangle), with an optional drop shadow and outline.
class Image : public Graphic {
 public:
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 24;                       ///< reference units, for RoundedRect
  bool shadow = false;                           ///< draw a drop shadow under the shape
  Color shadowColor = Color(0, 0, 0, 0.22f);     ///< its alpha is multiplied by the graphic's
  glm::vec2 shadowOffset{0.0f, -10.0f};          ///< reference units, y up
  float outlineWidth = 0;                        ///< reference units; 0 for none
  Color outlineColor = Color(1, 1, 1, 1);        ///< its alpha is multiplied by the graphic's

  void draw(DrawContext& dc, const UIDrawArgs& args) const override;
};

/// A text drawn inside its rectangle.
class Text : public Graphic {
 public:
  Text() {
    color = Color::hex(0x323232);
    raycastTarget = false;  // labels don't block presses unless asked to
  }
  std::string text;
  float fontSize = 48;           ///< reference units (height of the em box)
  float characterSpacing = 0;    ///< extra space between characters, 1/100 em
  TextAlign alignment = TextAlign::Center;
  TextVAlign verticalAlignment = TextVAlign::Middle;
  bool bold = false;

  /// The style the text is drawn with at `scale` pixels per reference unit.
  TextStyle style(float scale) const;
  void draw(DrawContext& dc, const UIDrawArgs& args) const override;
};

}  // namespace engine
