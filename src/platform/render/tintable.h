#pragma once
/// @file
/// Anything drawn with a tint colour: sprite renderers and user-interface graphics. Tweens and
/// game code change colour and alpha through this interface without knowing which it is.

#include "platform/math/color.h"

namespace engine {

class Tintable {
 public:
  virtual ~Tintable() = default;
  virtual Color tintColor() const = 0;
  virtual void setTintColor(const Color& color) = 0;
};

}  // namespace engine
