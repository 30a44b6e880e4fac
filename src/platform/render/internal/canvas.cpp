/*
 * Turns fills, text and images into SDL draw calls or direct pixel writes. The shape calls build
 * an outline and hand it to fillPath(), which queues triangles in vertices_ and indices_ or, when
 * surface_ is set, has rasterise() write the pixels at once. Text and images are textures copied
 * by SDL, so they flush the queue first to keep the drawing order. Clip changes flush too, because
 * queued shapes must be sent under the clip they were drawn with. The last shapes of a frame reach
 * SDL only through a flush() after them.
 */
#include "platform/render/internal/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/render/geometry.h"

namespace engine {

namespace {

// Rectangles that do not meet give a width or height of 0 rather than a negative one, which
// applyClip() relies on to recognise an empty clip.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

SDL_Color SdlCanvas::toSdl(Color c, float alphaScale) {
  // Clamping comes before the cast, since a channel above 1 would otherwise wrap around in the
  // byte. A value of 0.5 becomes 127.5 and rounds to 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return SDL_Color{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaScale)};
}

SdlCanvas::~SdlCanvas() { dropImages(); }

void SdlCanvas::dropImages() {
  for (ImageTexture& t : images_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  images_.clear();
}

void SdlCanvas::drawImage(const ImagePixels& image, const PixelRect& rect) {
  // The byte count is computed in size_t, so large sizes do not overflow int, and checked here
  // because SDL_UpdateTexture reads width * height * 3 bytes without knowing the vector's length.
  if (!renderer_ || image.width <= 0 || image.height <= 0 || rect.w <= 0 || rect.h <= 0 ||
      image.rgb.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
    return;
  auto it = std::find_if(images_.begin(), images_.end(), [&](const ImageTexture& t) { return t.id == image.id(); });
  // A texture's size is fixed when it is created, so an image that changed size needs a new one.
  if (it != images_.end() && (it->width != image.width || it->height != image.height)) {
    SDL_DestroyTexture(it->texture);
    images_.erase(it);
    it = images_.end();
  }
  if (it == images_.end()) {
    // A few images at most are drawn at once; the oldest texture goes first.
    if (images_.size() >= 4) {
      SDL_DestroyTexture(images_.front().texture);
      images_.erase(images_.begin());
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
    if (!t) return;
    // Storing a revision one behind the image's makes the check below upload the pixels of a new
    // texture. For revision 0 the unsigned subtraction wraps to the largest value, which differs
    // just as well.
    images_.push_back({image.id(), image.revision() - 1, image.width, image.height, t});
    it = images_.end() - 1;
  }
  if (it->revision != image.revision()) {
    SDL_UpdateTexture(it->texture, nullptr, image.rgb.data(), image.width * 3);
    it->revision = image.revision();
  }
  // Shapes queued before the image must be sent first, or they would end up on top of it.
  flush();
  ++stats_.calls;
  stats_.vertices += 4;
  const SDL_FRect dst{rect.x, rect.y, rect.w, rect.h};
  SDL_RenderCopyF(renderer_, it->texture, nullptr, &dst);
}

void SdlCanvas::setRenderer(SDL_Renderer* renderer, SDL_Surface* surface) {
  // The queued shapes belong to the old renderer, so they are sent before renderer_ changes.
  flush();
  if (renderer != renderer_) dropImages();  // textures belong to the renderer that made them
  renderer_ = renderer;
  // The direct path writes pixels as 32-bit values with red, green and blue in fixed places. With
  // a surface of another format, shapes go through SDL as triangles instead.
  surface_ = renderer && surface && surface->format->format == SDL_PIXELFORMAT_XRGB8888 ? surface : nullptr;
  clips_.clear();
  hasBase_ = false;
  applyClip();
}

void SdlCanvas::flush() {
  // Without a renderer the queue is thrown away, so leftovers cannot turn up on a renderer set
  // later.
  if (!renderer_ || indices_.empty()) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  ++stats_.calls;
  stats_.vertices += vertices_.size();
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  vertices_.clear();
  indices_.clear();
}

// Moves the outline along a miter vector per vertex to get parallel copies of it. On a surface,
// the outline and its inner copy go to rasterise(); otherwise two or four copies become rings of
// vertices joined by triangle strips. The points are copied into scratch_ first, so the caller's
// are left alone.
void SdlCanvas::fillPath(std::span<const glm::vec2> points, bool convex, Color fill, Color outline, float outlineWidth) {
  if (!renderer_ || points.size() < 3) return;
  scratch_.assign(points.begin(), points.end());
  // Repeated points would make an edge of length zero, whose normalised direction is not a number
  // and would spoil the miters on both sides of it.
  geometry::dropRepeats(scratch_, 0.01f);
  std::vector<glm::vec2>& p = scratch_;
  const size_t n = p.size();
  if (n < 3) return;
  // The winding decides which side of an edge is outside; multiplying by orient makes the normals
  // point outward for both windings.
  const float orient = geometry::signedArea2(p) >= 0 ? 1.0f : -1.0f;

  // Outward miter vector at each vertex (its length keeps offsets parallel to the edges).
  normals_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    glm::vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
    glm::vec2 d0 = glm::normalize(b - a), d1 = glm::normalize(c - b);
    glm::vec2 n0 = orient * glm::vec2(d0.y, -d0.x), n1 = orient * glm::vec2(d1.y, -d1.x);
    glm::vec2 m = n0 + n1;
    float len = glm::length(m);
    // At a spike that turns straight back the two normals cancel out, so the next edge's normal is
    // used instead of dividing by almost zero.
    m = len > 1e-6f ? m / len : n1;
    // At a right angle the dot product is 0.707, so the miter is 1.41 long and both edges move by
    // exactly one unit. The floor of 0.3 limits sharp corners to 3.33 times the offset, at the
    // price of edges there no longer being parallel.
    float cosHalf = std::max(glm::dot(m, n1), 0.3f);
    normals_[i] = m / cosHalf;
  }

  const bool stroked = outlineWidth > 0 && outline.a > 0;
  if (surface_) {
    // Our own surface: exact coverage straight into its pixels. The fill covers the inner edge
    // of the stroke (the outline moved in by the stroke's width), the stroke lies between it
    // and the outline.
    if (stroked) {
      const float w = std::max(outlineWidth, 1.0f);
      inner_.resize(n);
      for (size_t i = 0; i < n; ++i) inner_[i] = p[i] - normals_[i] * w;
      rasterise(p, &inner_, fill, outline);
    } else {
      rasterise(p, nullptr, fill, Color::clear());
    }
    return;
  }

  // Rings from the inside out, each an offset of the outline along the miters with a colour:
  // the fill covers the innermost, strips join neighbours, the last fades to transparent.
  int ringCount = 0;
  // Fills the next entry of rings_, which has room for the four rings of a stroked shape. Vertex i
  // of each ring comes from point i of the outline, and the index code below depends on that
  // shared order.
  auto ring = [&](float offset, SDL_Color color) {
    Ring& r = rings_[ringCount++];
    r.color = color;
    r.points.resize(n);
    for (size_t i = 0; i < n; ++i) r.points[i] = p[i] + normals_[i] * offset;
  };
  if (stroked) {
    float w = std::max(outlineWidth, 1.0f);
    // For a stroke 2 pixels wide the offsets are -2.5, -1.5, -0.5 and 0.5: fill blends into stroke
    // over one pixel, the stroke stays solid for one, then fades out across the true edge.
    ring(-(w + 0.5f), toSdl(fill));
    ring(-(w - 0.5f), toSdl(outline));
    ring(-0.5f, toSdl(outline));
    // The faded ring keeps the outline's colour with alpha 0, so the edge loses only opacity and
    // does not shift towards another colour.
    ring(0.5f, toSdl(outline, 0));
  } else {
    ring(-0.5f, toSdl(fill));
    ring(0.5f, toSdl(fill, 0));
  }

  // Earlier shapes may still be in the queue, so this shape's indices start after their vertices.
  const int base = static_cast<int>(vertices_.size());
  for (int r = 0; r < ringCount; ++r)
    for (size_t i = 0; i < n; ++i)
      vertices_.push_back(SDL_Vertex{SDL_FPoint{rings_[r].points[i].x, rings_[r].points[i].y}, rings_[r].color, SDL_FPoint{0, 0}});
  // With a transparent fill the inside gets no triangles, while the strips for the edge and stroke
  // are still added.
  if (rings_[0].color.a > 0) {
    // Triangulates the outline itself but uses the result for the innermost ring, which has its
    // points in the same order. If no triangulation is found, nothing was appended and a fan from
    // the first point is drawn instead.
    if (convex || !geometry::triangulate(p, base, indices_)) {
      for (size_t i = 1; i + 1 < n; ++i)
        indices_.insert(indices_.end(), {base, base + static_cast<int>(i), base + static_cast<int>(i + 1)});
    }
  }
  for (int r = 0; r + 1 < ringCount; ++r) {
    // Joins each ring to the next with two triangles per edge; the modulo closes the strip from
    // the last point back to the first.
    int in = base + r * static_cast<int>(n), out = in + static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
      int j = static_cast<int>((i + 1) % n), k = static_cast<int>(i);
      indices_.insert(indices_.end(), {in + k, out + k, out + j, in + k, out + j, in + j});
    }
  }
  // Keeps the batch from growing without limit; the check comes after a whole shape, so a shape is
  // not split between two calls.
  if (vertices_.size() > 60000) flush();
}

namespace {

// A polygon's edges, sorted by their top; horizontal ones add nothing.
void buildEdges(std::span<const glm::vec2> poly, std::vector<ScanEdge>& edges) {
  edges.clear();
  for (size_t i = 0, n = poly.size(); i < n; ++i) {
    glm::vec2 a = poly[i], b = poly[(i + 1) % n];
    // Leaving out horizontal edges also keeps the slope below from dividing by zero.
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y)});
  }
  std::sort(edges.begin(), edges.end(), [](const ScanEdge& l, const ScanEdge& r) { return l.y0 < r.y0; });
}

// Edges crossing the sample rows, as the rows go down: each edge enters once and leaves once.
struct ActiveEdges {
  // Points at the caller's sorted list without owning it, so that list must stay unchanged while
  // the rows are walked.
  const std::vector<ScanEdge>* edges = nullptr;
  size_t next = 0;
  std::vector<ScanEdge> active;
  void reset(const std::vector<ScanEdge>& e) {
    edges = &e;
    next = 0;
    active.clear();
  }
  void advance(float yc) {
    while (next < edges->size() && (*edges)[next].y0 <= yc) active.push_back((*edges)[next++]);
    // An edge counts from y0 up to but not including y1. Where one edge ends and the next begins
    // on a sample row, only one of them is crossed, which keeps the crossings in pairs.
    std::erase_if(active, [yc](const ScanEdge& e) { return e.y1 <= yc; });
  }
};

// Adds the even-odd coverage of one sample row at height `yc` into `direct`/`diff` (indices
// relative to `left`), weighted by `w`.
void coverRow(ActiveEdges& edges, float yc, int left, int width, float w, std::vector<float>& xs, std::vector<float>& direct,
              std::vector<float>& diff) {
  // The rows must come in increasing yc, because edges that were passed are not taken up again.
  edges.advance(yc);
  xs.clear();
  for (const ScanEdge& e : edges.active)
    if (e.y0 <= yc) xs.push_back(e.x0 + (yc - e.y0) * e.slope);
  std::sort(xs.begin(), xs.end());
  const float lo = static_cast<float>(left), hi = static_cast<float>(left + width);
  // Sorted crossings are taken two at a time: the stretch from the first to the second is inside,
  // from the second to the third outside.
  for (size_t k = 0; k + 1 < xs.size(); k += 2) {
    float xa = std::clamp(xs[k], lo, hi), xb = std::clamp(xs[k + 1], lo, hi);
    if (xb <= xa) continue;
    int ia = static_cast<int>(std::floor(xa)) - left, ib = static_cast<int>(std::floor(xb)) - left;
    // A span reaching the right limit ends exactly on the column after the last one; it is counted
    // as fully covering the last column instead.
    if (ib >= width) ib = width - 1;
    if (ia == ib) {
      direct[ia] += (xb - xa) * w;
    } else {
      // Only the end pixels are written singly; the full ones between are marked by a step up and
      // a step down in diff. With left 0 and w 0.25, a span from 1.25 to 4.5 adds 0.1875 to pixel
      // 1 and 0.125 to pixel 4, and the running sum of diff gives pixels 2 and 3 the full 0.25.
      direct[ia] += (static_cast<float>(ia + left + 1) - xa) * w;
      direct[ib] += (xb - static_cast<float>(ib + left)) * w;
      diff[ia + 1] += w;
      diff[ib] -= w;
    }
  }
}

}  // namespace

void SdlCanvas::rasterise(std::span<const glm::vec2> outer, const std::vector<glm::vec2>* inner, Color fill, Color stroke) {
  SDL_RenderFlush(renderer_);  // queued SDL drawing first, to keep the order
  float top = outer[0].y, bottom = top, minX = outer[0].x, maxX = minX;
  for (const glm::vec2& q : outer) {
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y);
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
  }
  // The shape's bounding box is cut to clip_, which applyClip() keeps within the surface, so the
  // pixel writes below need no further bounds check.
  int x0 = std::max(static_cast<int>(std::floor(minX)), clip_.x), x1 = std::min(static_cast<int>(std::ceil(maxX)), clip_.x + clip_.w);
  int y0 = std::max(static_cast<int>(std::floor(top)), clip_.y), y1 = std::min(static_cast<int>(std::ceil(bottom)), clip_.y + clip_.h);
  if (x1 <= x0 || y1 <= y0) return;
  const int width = x1 - x0;
  buildEdges(outer, edgesOuter_);
  if (inner) buildEdges(*inner, edgesInner_);
  static ActiveEdges activeOuter, activeInner;  // reused buffers; the engine is single-threaded
  activeOuter.reset(edgesOuter_);
  activeInner.reset(edgesInner_);
  covOuter_.assign(static_cast<size_t>(width) + 1, 0);
  diffOuter_.assign(static_cast<size_t>(width) + 1, 0);
  covInner_.assign(static_cast<size_t>(width) + 1, 0);
  diffInner_.assign(static_cast<size_t>(width) + 1, 0);

  // Colours as 0..255 integers; alpha scaled to 0..256 by coverage per pixel.
  auto channels = [](Color c, int out[4]) {
    out[0] = static_cast<int>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
    out[1] = static_cast<int>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
    out[2] = static_cast<int>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
    // Alpha goes up to 256 rather than 255 so that the shift by 8 in blend() divides exactly and
    // full alpha replaces the old pixel completely.
    out[3] = static_cast<int>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 256));
  };
  int fc[4], sc[4];
  channels(fill, fc);
  channels(stroke, sc);
  const bool fillOpaque = fc[3] == 256;
  // The surface is XRGB8888 (setRenderer refuses others).
  const Uint32 fillPixel = (static_cast<Uint32>(fc[0]) << 16) | (static_cast<Uint32>(fc[1]) << 8) | static_cast<Uint32>(fc[2]);
  auto blend = [](Uint32& px, const int c[4], int a) {
    int r = static_cast<int>((px >> 16) & 0xFF), g = static_cast<int>((px >> 8) & 0xFF), b = static_cast<int>(px & 0xFF);
    // With a = 128, a channel of 200 over 100 gives (200 * 128 + 100 * 128) >> 8 = 150.
    int ia = 256 - a;
    px = (static_cast<Uint32>((c[0] * a + r * ia) >> 8) << 16) | (static_cast<Uint32>((c[1] * a + g * ia) >> 8) << 8) |
         static_cast<Uint32>((c[2] * a + b * ia) >> 8);
  };

  constexpr int kSamples = 4;  // sample rows per pixel row; columns are exact
  constexpr float kWeight = 1.0f / kSamples;
  for (int y = y0; y < y1; ++y) {
    std::fill(covOuter_.begin(), covOuter_.end(), 0.0f);
    std::fill(diffOuter_.begin(), diffOuter_.end(), 0.0f);
    if (inner) {
      std::fill(covInner_.begin(), covInner_.end(), 0.0f);
      std::fill(diffInner_.begin(), diffInner_.end(), 0.0f);
    }
    for (int s = 0; s < kSamples; ++s) {
      // Samples sit in the middle of each quarter row: for y = 10 at 10.125, 10.375, 10.625 and
      // 10.875. They only increase, as ActiveEdges needs.
      float yc = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * kWeight;
      coverRow(activeOuter, yc, x0, width, kWeight, xs_, covOuter_, diffOuter_);
      if (inner) coverRow(activeInner, yc, x0, width, kWeight, xs_, covInner_, diffInner_);
    }
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
    float runOuter = 0, runInner = 0;
    for (int i = 0; i < width; ++i) {
      runOuter += diffOuter_[i];
      float co = std::clamp(runOuter + covOuter_[i], 0.0f, 1.0f);
      if (co <= 0.002f) {
        // Even a skipped pixel must add its step to runInner, or the inner coverage would be wrong
        // for the rest of the row.
        if (inner) runInner += diffInner_[i];
        continue;
      }
      Uint32& px = row[x0 + i];
      if (!inner) {
        if (co >= 0.998f && fillOpaque) px = fillPixel;
        else blend(px, fc, static_cast<int>(co * static_cast<float>(fc[3])));
        continue;
      }
      runInner += diffInner_[i];
      // Inner coverage is held to at most the outer, so the stroke's share, co - ci, cannot be
      // negative.
      float ci = std::clamp(runInner + covInner_[i], 0.0f, co);
      if (ci > 0.002f) {
        if (ci >= 0.998f && fillOpaque) px = fillPixel;
        else blend(px, fc, static_cast<int>(ci * static_cast<float>(fc[3])));
      }
      // The stroke gets what the fill leaves of the pixel: with co = 1 and ci = 0.25 it is blended
      // at 0.75 of its alpha.
      if (co - ci > 0.002f) blend(px, sc, static_cast<int>((co - ci) * static_cast<float>(sc[3])));
    }
  }
}

void SdlCanvas::fillRect(const PixelRect& rect, Color color) {
  const glm::vec2 pts[4] = {{rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
  fillPath(pts, true, color);
}

void SdlCanvas::fillRoundedRect(const PixelRect& rect, float radius, Color color) {
  std::vector<glm::vec2> pts;
  // One corner is a quarter of a circle: a radius of 10 needs 21 segments for the circle, so 5 per
  // corner, and small radii still get 2.
  int seg = std::max(2, geometry::circleSegments(radius) / 4);
  geometry::appendRoundedRect({rect.w * 0.5f, rect.h * 0.5f}, radius, seg, pts);
  glm::vec2 c = rect.center();
  // The outline was built around the origin and is moved to the rectangle's centre here.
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
  // The box only supplies the anchor point. Text larger than the box is neither shrunk nor cut, so
  // it runs over the edges.
  glm::vec2 anchor{style.align == TextAlign::Left ? box.x : style.align == TextAlign::Right ? box.x + box.w : box.x + box.w * 0.5f,
                   style.valign == TextVAlign::Top ? box.y : style.valign == TextVAlign::Bottom ? box.y + box.h : box.y + box.h * 0.5f};
  drawTextAt(text, style, anchor, 0);
}

void SdlCanvas::drawTextAt(std::string_view text, const TextStyle& style, glm::vec2 anchor, float angleDegrees) {
  if (!renderer_ || text.empty() || style.color.a <= 0) return;
  TextEngine::Raster r = text_.get(text, style.size, style.characterSpacing, style.bold, style.align);
  if (!r.texture) return;
  flush();
  // The raster's own size times its scale gives the size drawn in pixels.
  float w = static_cast<float>(r.width) * r.scale, h = static_cast<float>(r.height) * r.scale;
  float ax = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Right ? w : w * 0.5f;
  float ay = style.valign == TextVAlign::Top ? 0 : style.valign == TextVAlign::Bottom ? h : h * 0.5f;
  SDL_Color c = toSdl(style.color);
  // The colour is applied while copying and is not part of the request to text_. It stays set on
  // the texture, so it is set again for each draw.
  SDL_SetTextureColorMod(r.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(r.texture, c.a);
  SDL_FRect dst{anchor.x - ax, anchor.y - ay, w, h};
  ++stats_.calls;
  stats_.vertices += 4;
  if (angleDegrees == 0.0f) {
    SDL_RenderCopyF(renderer_, r.texture, nullptr, &dst);
  } else {
    // The pivot is measured from the corner of dst, so (ax, ay) falls exactly on the anchor and
    // the text turns about that point.
    SDL_FPoint pivot{ax, ay};
    // SDL turns clockwise on screen.
    SDL_RenderCopyExF(renderer_, r.texture, nullptr, &dst, -angleDegrees, &pivot, SDL_FLIP_NONE);
  }
}

void SdlCanvas::fillOpaque(const SDL_Rect& rect, Color color) {
  if (!renderer_ || rect.w <= 0 || rect.h <= 0) return;
  SDL_Color c = toSdl(color);
  if (!surface_) {
    flush();
    // The clip is lifted for this one fill, after the flush so that queued shapes still get
    // theirs; applyClip() puts it back afterwards.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderFillRect(renderer_, &rect);
    ++stats_.calls;
    stats_.vertices += 4;
    applyClip();
    return;
  }
  // Straight into the surface: SDL's generic fill loop is several times slower.
  SDL_RenderFlush(renderer_);
  SDL_Rect whole{0, 0, surface_->w, surface_->h}, r;
  // Direct writes get no clipping from SDL, so the part outside the surface must be cut off before
  // the loop.
  if (!SDL_IntersectRect(&rect, &whole, &r)) return;
  const Uint32 px = (static_cast<Uint32>(c.r) << 16) | (static_cast<Uint32>(c.g) << 8) | c.b;
  for (int y = r.y; y < r.y + r.h; ++y) {
    // Rows are found through the pitch in bytes, since a row may be longer than its visible
    // pixels.
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
    std::fill(row + r.x, row + r.x + r.w, px);
  }
}

void SdlCanvas::clear(Color color) {
  if (!renderer_ || surface_) return;
  flush();
  SDL_Color c = toSdl(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderClear(renderer_);
  ++stats_.calls;
  stats_.vertices += 4;
}

void SdlCanvas::setBaseClip(const PixelRect* rect) {
  // Shapes queued so far were drawn under the old clip and must be sent before it changes.
  flush();
  clips_.clear();
  hasBase_ = rect != nullptr;
  if (rect) base_ = *rect;
  applyClip();
}

void SdlCanvas::pushClip(const PixelRect& rect) {
  flush();
  PixelRect r = rect;
  // Each entry is stored already cut by the one below it, so the top alone describes the whole
  // nesting and popping restores the outer clip without recomputing.
  if (!clips_.empty()) r = intersect(clips_.back(), r);
  else if (hasBase_) r = intersect(base_, r);
  clips_.push_back(r);
  applyClip();
}

void SdlCanvas::popClip() {
  flush();
  // With an empty stack this changes nothing, and the base clip stays in force.
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

void SdlCanvas::applyClip() {
  if (!renderer_) return;
  // The innermost pushed clip wins, then the base clip, then none at all.
  const PixelRect* r = !clips_.empty() ? &clips_.back() : hasBase_ ? &base_ : nullptr;
  clip_ = surface_ ? SDL_Rect{0, 0, surface_->w, surface_->h} : SDL_Rect{0, 0, 0, 0};
  if (!r) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Rounds the edges rather than the width, so neighbouring clips leave no gap: one ending at 10.4
  // and one starting there both round to 10.
  int x0 = static_cast<int>(std::lround(r->x)), y0 = static_cast<int>(std::lround(r->y));
  int x1 = static_cast<int>(std::lround(r->x + r->w)), y1 = static_cast<int>(std::lround(r->y + r->h));
  SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (surface_) {
    SDL_Rect whole{0, 0, surface_->w, surface_->h};
    // A clip wholly off the surface becomes empty here, which makes rasterise() return before it
    // touches a pixel.
    if (!SDL_IntersectRect(&rect, &whole, &clip_)) clip_ = SDL_Rect{0, 0, 0, 0};
  }
  if (rect.w == 0 || rect.h == 0) {
    // SDL treats an empty clip as "no clip": clip to a pixel off the target instead.
    rect = SDL_Rect{-2, -2, 1, 1};
  }
  SDL_RenderSetClipRect(renderer_, &rect);
}

}  // namespace engine
