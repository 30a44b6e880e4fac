#pragma once
/// @file
/// Tint helpers for sprite renderers (and any other engine::Tintable, such as UI graphics).

#include "platform/render/tintable.h"

namespace cupful {

/// Sets the tint colour to (r, g, b, a).
inline void SetColor(engine::Tintable& renderer, float r, float g, float b, float a = 1) {
  renderer.setTintColor(engine::Color(r, g, b, a));
}

/// Keeps the tint's red, green and blue and replaces its alpha with `a`.
inline void SetAlpha(engine::Tintable& renderer, float a) {
  renderer.setTintColor(renderer.tintColor().withAlpha(a));
}

}  // namespace cupful
