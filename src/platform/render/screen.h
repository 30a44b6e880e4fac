#pragma once
/// @file
/// The screen: window size in pixels and the letterboxed portrait view inside it. The game is
/// laid out for a portrait reference resolution of 1080 × 1920; the view keeps that aspect ratio
/// and is centred in any window, with bars on the sides or top and bottom.

#include <glm/glm.hpp>

namespace engine {

/// A rectangle in pixels, origin at the window's top-left corner, y pointing down.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
  glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

/// Engine service (engine.get<Screen>()). Owned by the Engine.
class Screen {
 public:
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;

  explicit Screen(int width = 540, int height = 960) { setSize(width, height); }

  /// Window size in the drawing's pixels (on a high-DPI screen more than the window's size in
  /// window units); updated by the window backend on resize.
  void setSize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  /// The portrait view inside the window (the reference aspect ratio, centred).
  PixelRect viewport() const {
    const float aspect = kReferenceWidth / kReferenceHeight;
    float w = static_cast<float>(width_), h = static_cast<float>(height_);
    if (w / h > aspect) w = h * aspect; else h = w / aspect;
    return PixelRect{(width_ - w) * 0.5f, (height_ - h) * 0.5f, w, h};
  }
  /// Pixels per reference unit (1 reference unit = 1/1080 of the view's width).
  float referenceScale() const { return viewport().w / kReferenceWidth; }
  /// A point given as fractions of the view (0..1 from its top-left corner) in window pixels.
  glm::vec2 fromViewFraction(glm::vec2 f) const {
    PixelRect v = viewport();
    return {v.x + f.x * v.w, v.y + f.y * v.h};
  }

  /// Frames per second the window build aims for (default 60).
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 60; }

 private:
  int width_ = 540, height_ = 960;
  int targetFrameRate_ = 60;
};

}  // namespace engine
