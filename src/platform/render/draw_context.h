#pragma once
/// @file
/// Immediate drawing in window pixels, offered by the renderer while a frame is drawn. The user
/// interface draws its graphics through it, on top of the world.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

/// Pixels held in memory to draw with DrawContext::drawImage: rows of RGB bytes, top row first
/// (a frame another engine drew, for one). Whoever changes the pixels calls changed(), so the
/// renderer sends them to the screen's texture only then.
class ImagePixels {
 public:
  ImagePixels();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  void changed() { ++revision_; }
  uint64_t id() const { return id_; }
  uint64_t revision() const { return revision_; }

 private:
  uint64_t id_;
  uint64_t revision_ = 0;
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
  /// Draws `image` scaled to fill `rect` (an image with no pixels, or fewer than its size
  /// needs, draws nothing).
  virtual void drawImage(const ImagePixels& image, const PixelRect& rect) = 0;
};

}  // namespace engine
