#pragma once
/// @file
/// TextMesh: a text in the world, drawn at its object's world position and turned with its
/// rotation about z. Sizes are in world units, so it scales with the camera like sprites do.

#include <string>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/render/draw_context.h"
#include "platform/render/drawable.h"
#include "platform/render/tintable.h"

namespace engine {

class TextMesh : public Drawable, public Tintable {
 public:
  /// The words shown; '\n' breaks lines. UTF-8.
  std::string text;
  /// Height of the em box in world units, before the object's scale (y scale applies).
  float fontSize = 1;
  /// Extra space between characters, in 1/100 em (negative tightens).
  float characterSpacing = 0;
  Color color = Color::white();
  /// Where the object's position sits on the text: its left end, middle or right end; lines
  /// line up the same way. Vertically the text is centred on the position.
  TextAlign alignment = TextAlign::Center;
  bool bold = false;

  void setText(std::string t) { text = std::move(t); }
  void setColor(const Color& c) { color = c; }

  // Tintable
  Color tintColor() const override { return color; }
  void setTintColor(const Color& c) override { color = c; }

  /// Size of the text box in world units (object scale applied), measured with the renderer's
  /// fonts (a rough estimate when no renderer is installed).
  glm::vec2 worldSize() const;
  Bounds2D bounds() const override;
  void draw(SdlCanvas& canvas, const CameraView& view) override;

 private:
  // Measure cache: the box of `measuredText_` at 1 world unit per em.
  mutable std::string measuredText_;
  mutable float measuredSpacing_ = 0;
  mutable bool measuredBold_ = false, measured_ = false;
  mutable glm::vec2 unitSize_{0.0f};
  // The last bounds() of a measured text and what else it was made from.
  mutable Bounds2D bounds_;
  mutable uint64_t boundsStamp_ = 0;  // 0: none yet (stamps start at 1)
  mutable float boundsFontSize_ = 0;
  mutable TextAlign boundsAlign_ = TextAlign::Center;
};

}  // namespace engine
