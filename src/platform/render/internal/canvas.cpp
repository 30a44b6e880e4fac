#include "platform/render/internal/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/geometry.h"

namespace engine {

namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

SDL_Color SdlCanvas::toSdl(Color c, float alphaScale) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return SDL_Color{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaScale)};
}

void SdlCanvas::setRenderer(SDL_Renderer* renderer) {
  flush();
  renderer_ = renderer;
  clips_.clear();
  hasBase_ = false;
}

void SdlCanvas::flush() {
  if (!renderer_ || indices_.empty()) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  vertices_.clear();
  indices_.clear();
}

void SdlCanvas::fillPath(std::span<const glm::vec2> points, bool convex, Color fill, Color outline, float outlineWidth) {
  if (!renderer_ || points.size() < 3) return;
  scratch_.assign(points.begin(), points.end());
  geometry::dropRepeats(scratch_, 0.01f);
  std::vector<glm::vec2>& p = scratch_;
  const size_t n = p.size();
  if (n < 3) return;
  const float orient = geometry::signedArea2(p) >= 0 ? 1.0f : -1.0f;

  // Outward miter vector at each vertex (its length keeps offsets parallel to the edges).
  normals_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    glm::vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
    glm::vec2 d0 = glm::normalize(b - a), d1 = glm::normalize(c - b);
    glm::vec2 n0 = orient * glm::vec2(d0.y, -d0.x), n1 = orient * glm::vec2(d1.y, -d1.x);
    glm::vec2 m = n0 + n1;
    float len = glm::length(m);
    m = len > 1e-6f ? m / len : n1;
    float cosHalf = std::max(glm::dot(m, n1), 0.3f);
    normals_[i] = m / cosHalf;
  }

  const bool stroked = outlineWidth > 0 && outline.a > 0;
  // Rings from the inside out: each is (offset along the miter, colour). The fill covers the
  // innermost ring; strips join neighbouring rings.
  struct Ring {
    float offset;
    SDL_Color color;
  };
  Ring rings[4];
  int ringCount = 0;
  if (stroked) {
    float w = std::max(outlineWidth, 1.0f);
    rings[ringCount++] = {-(w + 0.5f), toSdl(fill)};
    rings[ringCount++] = {-(w - 0.5f), toSdl(outline)};
    rings[ringCount++] = {-0.5f, toSdl(outline)};
    rings[ringCount++] = {0.5f, toSdl(outline, 0)};
  } else {
    rings[ringCount++] = {-0.5f, toSdl(fill)};
    rings[ringCount++] = {0.5f, toSdl(fill, 0)};
  }

  const int base = static_cast<int>(vertices_.size());
  for (int r = 0; r < ringCount; ++r)
    for (size_t i = 0; i < n; ++i) {
      glm::vec2 q = p[i] + normals_[i] * rings[r].offset;
      vertices_.push_back(SDL_Vertex{SDL_FPoint{q.x, q.y}, rings[r].color, SDL_FPoint{0, 0}});
    }
  // Fill of the innermost ring, unless it is fully transparent.
  if (rings[0].color.a > 0) {
    if (convex) {
      for (size_t i = 1; i + 1 < n; ++i)
        indices_.insert(indices_.end(), {base, base + static_cast<int>(i), base + static_cast<int>(i + 1)});
    } else if (!geometry::triangulate(p, base, indices_)) {
      for (size_t i = 1; i + 1 < n; ++i)
        indices_.insert(indices_.end(), {base, base + static_cast<int>(i), base + static_cast<int>(i + 1)});
    }
  }
  for (int r = 0; r + 1 < ringCount; ++r) {
    int in = base + r * static_cast<int>(n), out = in + static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
      int j = static_cast<int>((i + 1) % n), k = static_cast<int>(i);
      indices_.insert(indices_.end(), {in + k, out + k, out + j, in + k, out + j, in + j});
    }
  }
  if (vertices_.size() > 60000) flush();
}

void SdlCanvas::fillRect(const PixelRect& rect, Color color) {
  const glm::vec2 pts[4] = {{rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
  fillPath(pts, true, color);
}

void SdlCanvas::fillRoundedRect(const PixelRect& rect, float radius, Color color) {
  std::vector<glm::vec2> pts;
  int seg = std::max(2, geometry::circleSegments(radius) / 4);
  geometry::appendRoundedRect({rect.w * 0.5f, rect.h * 0.5f}, radius, seg, pts);
  glm::vec2 c = rect.center();
  for (glm::vec2& q : pts) q += c;
  fillPath(pts, true, color);
}

void SdlCanvas::fillPolygon(std::span<const glm::vec2> points, Color color) {
  fillPath(points, geometry::isConvex(points), color);
}

void SdlCanvas::fillCircle(glm::vec2 center, float radius, Color color) {
  std::vector<glm::vec2> pts;
  geometry::appendEllipse(center, {radius, radius}, geometry::circleSegments(radius), pts);
  fillPath(pts, true, color);
}

glm::vec2 SdlCanvas::measureText(std::string_view text, const TextStyle& style) {
  return text_.measure(text, style.size, style.characterSpacing, style.bold);
}

void SdlCanvas::drawText(std::string_view text, const TextStyle& style, const PixelRect& box) {
  glm::vec2 anchor{style.align == TextAlign::Left ? box.x : style.align == TextAlign::Right ? box.x + box.w : box.x + box.w * 0.5f,
                   style.valign == TextVAlign::Top ? box.y : style.valign == TextVAlign::Bottom ? box.y + box.h : box.y + box.h * 0.5f};
  drawTextAt(text, style, anchor, 0);
}

void SdlCanvas::drawTextAt(std::string_view text, const TextStyle& style, glm::vec2 anchor, float angleDegrees) {
  if (!renderer_ || text.empty() || style.color.a <= 0) return;
  TextEngine::Raster r = text_.get(text, style.size, style.characterSpacing, style.bold, style.align);
  if (!r.texture) return;
  flush();
  float w = static_cast<float>(r.width) * r.scale, h = static_cast<float>(r.height) * r.scale;
  float ax = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Right ? w : w * 0.5f;
  float ay = style.valign == TextVAlign::Top ? 0 : style.valign == TextVAlign::Bottom ? h : h * 0.5f;
  SDL_Color c = toSdl(style.color);
  SDL_SetTextureColorMod(r.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(r.texture, c.a);
  SDL_FRect dst{anchor.x - ax, anchor.y - ay, w, h};
  if (angleDegrees == 0.0f) {
    SDL_RenderCopyF(renderer_, r.texture, nullptr, &dst);
  } else {
    SDL_FPoint pivot{ax, ay};
    // SDL turns clockwise on screen.
    SDL_RenderCopyExF(renderer_, r.texture, nullptr, &dst, -angleDegrees, &pivot, SDL_FLIP_NONE);
  }
}

void SdlCanvas::setBaseClip(const PixelRect* rect) {
  flush();
  clips_.clear();
  hasBase_ = rect != nullptr;
  if (rect) base_ = *rect;
  applyClip();
}

void SdlCanvas::pushClip(const PixelRect& rect) {
  flush();
  PixelRect r = rect;
  if (!clips_.empty()) r = intersect(clips_.back(), r);
  else if (hasBase_) r = intersect(base_, r);
  clips_.push_back(r);
  applyClip();
}

void SdlCanvas::popClip() {
  flush();
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

void SdlCanvas::applyClip() {
  if (!renderer_) return;
  const PixelRect* r = !clips_.empty() ? &clips_.back() : hasBase_ ? &base_ : nullptr;
  if (!r) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  int x0 = static_cast<int>(std::lround(r->x)), y0 = static_cast<int>(std::lround(r->y));
  int x1 = static_cast<int>(std::lround(r->x + r->w)), y1 = static_cast<int>(std::lround(r->y + r->h));
  SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (rect.w == 0 || rect.h == 0) {
    // SDL treats an empty clip as "no clip": clip to a pixel off the target instead.
    rect = SDL_Rect{-2, -2, 1, 1};
  }
  SDL_RenderSetClipRect(renderer_, &rect);
}

}  // namespace engine
