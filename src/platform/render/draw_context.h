#pragma once
/// @file
/// Immediate drawing in window pixels, offered by the renderer while a frame is drawn. The user
/// interface draws its graphics through it, on top of the world.

#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/render/screen.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// How a text is drawn. Sizes are in pixels of the window.
struct TextStyle {
  float size = 32;              ///< font size (pixel height of the em box)
  float characterSpacing = 0;   ///< extra space between characters, in 1/100 em (like type tools)
  Color color = Color::white();
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool bold = false;
};

class DrawContext {
 public:
  virtual ~DrawContext() = default;
  virtual void fillRect(const PixelRect& rect, Color color) = 0;
  virtual void fillRoundedRect(const PixelRect& rect, float radius, Color color) = 0;
  /// A simple polygon (convex or not, no self-intersection), points in pixels.
  virtual void fillPolygon(std::span<const glm::vec2> points, Color color) = 0;
  virtual void fillCircle(glm::vec2 center, float radius, Color color) = 0;
  /// Draws text inside `box`, aligned as the style says; lines break at '\n' only.
  virtual void drawText(std::string_view text, const TextStyle& style, const PixelRect& box) = 0;
  /// Width and height in pixels the text takes with this style.
  virtual glm::vec2 measureText(std::string_view text, const TextStyle& style) = 0;
  /// Draws only inside `rect` until popClip() (nested clips intersect).
  virtual void pushClip(const PixelRect& rect) = 0;
  virtual void popClip() = 0;
};

}  // namespace engine
