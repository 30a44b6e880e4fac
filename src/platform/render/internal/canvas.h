#pragma once
/// @file
/// Platform-internal (render .cpp files only; includes SDL): the DrawContext on an SDL
/// renderer. Filled shapes get a one-pixel feathered edge (vertex alpha falling to 0) so they
/// look smooth. With a window's renderer, geometry is batched and sent in one
/// SDL_RenderGeometry call until a text, a clip change or the end of the frame needs it
/// flushed. SDL's software rasteriser blends each triangle through a temporary surface of its
/// bounding box, which is slow for many shapes; so headless, where we own the target surface,
/// shapes are rasterised straight into it with exact area coverage.

#include <vector>

#include <SDL.h>

#include "platform/render/draw_context.h"
#include "platform/render/internal/text_engine.h"

namespace engine {

/// One polygon edge for scanline coverage: y0 < y1, x at y0, dx/dy.
struct ScanEdge {
  float y0, y1, x0, slope;
};

class SdlCanvas final : public DrawContext {
 public:
  explicit SdlCanvas(TextEngine& text) : text_(text) {}
  ~SdlCanvas() override;
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  /// The SDL renderer to draw on (null: every call does nothing). Flushes first. With the
  /// `surface` a software renderer draws on, filled shapes are rasterised straight into it.
  void setRenderer(SDL_Renderer* renderer, SDL_Surface* surface = nullptr);
  SDL_Renderer* renderer() const { return renderer_; }

  // DrawContext
  void fillRect(const PixelRect& rect, Color color) override;
  void fillRoundedRect(const PixelRect& rect, float radius, Color color) override;
  void fillPolygon(std::span<const glm::vec2> points, Color color) override;
  void fillCircle(glm::vec2 center, float radius, Color color) override;
  void drawText(std::string_view text, const TextStyle& style, const PixelRect& box) override;
  glm::vec2 measureText(std::string_view text, const TextStyle& style) override;
  void pushClip(const PixelRect& rect) override;
  void popClip() override;
  void drawImage(const ImagePixels& image, const PixelRect& rect) override;

  /// A filled outline in pixels, with an optional stroke of `outlineWidth` pixels drawn inside
  /// the edge. `convex` skips the ear clipping.
  void fillPath(std::span<const glm::vec2> points, bool convex, Color fill, Color outline = Color::clear(),
                float outlineWidth = 0);
  /// Text placed at `anchor`: the style's alignments say which point of the text box sits
  /// there; the text turns about it by `angleDegrees` (counter-clockwise on screen).
  void drawTextAt(std::string_view text, const TextStyle& style, glm::vec2 anchor, float angleDegrees);

  /// Fills a pixel rectangle with an opaque colour, ignoring the clip (backgrounds).
  void fillOpaque(const SDL_Rect& rect, Color color);
  /// Sets every pixel of the target to `color` at once (a window's renderer only; on a GPU a
  /// clear costs far less than a fill of the same pixels).
  void clear(Color color);
  /// The clip everything else nests in (null: the whole target). Resets the clip stack.
  void setBaseClip(const PixelRect* rect);
  /// Sends the batched geometry to SDL.
  void flush();

  /// Draw calls given to SDL and the vertices in them since the last resetStats(): a flush of
  /// batched geometry is one call, a text or an opaque fill one call of 4 vertices. Shapes
  /// rasterised straight into the surface count none.
  struct Stats {
    uint64_t calls = 0, vertices = 0;
  };
  const Stats& stats() const { return stats_; }
  void resetStats() { stats_ = {}; }

 private:
  Stats stats_;
  struct Ring {
    std::vector<glm::vec2> points;
    SDL_Color color;
  };
  void applyClip();
  // Surface path: area coverage of `outer` (4 sample rows per pixel, exact across), filled
  // inside `inner` with `fill` and between the two with `stroke` (no inner: all `fill`).
  void rasterise(std::span<const glm::vec2> outer, const std::vector<glm::vec2>* inner, Color fill, Color stroke);
  static SDL_Color toSdl(Color c, float alphaScale = 1);

  TextEngine& text_;
  SDL_Renderer* renderer_ = nullptr;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<glm::vec2> scratch_, normals_, inner_;
  Ring rings_[4];
  SDL_Surface* surface_ = nullptr;  // the software renderer's target, drawn on directly
  SDL_Rect clip_{0, 0, 0, 0};       // the current clip on surface_
  std::vector<ScanEdge> edgesOuter_, edgesInner_;
  std::vector<float> xs_, covOuter_, diffOuter_, covInner_, diffInner_;
  std::vector<PixelRect> clips_;
  // Textures of the images drawn lately, by image id, each with the revision it holds.
  struct ImageTexture {
    uint64_t id = 0, revision = 0;
    int width = 0, height = 0;
    SDL_Texture* texture = nullptr;
  };
  std::vector<ImageTexture> images_;
  void dropImages();
  bool hasBase_ = false;
  PixelRect base_;
};

}  // namespace engine
