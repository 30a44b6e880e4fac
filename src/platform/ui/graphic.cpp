/*
 * Draws shapes and text from a graphic's fields and keeps each woken graphic listed in the shared
 * UI index. awake() adds the entry before onAwake() runs, and the destructor removes it. Drawing
 * multiplies the base colour by the state tint, converts reference units to pixels with the scales
 * in the arguments, and paints back to front.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace engine {

namespace {

Color times(const Color& a, const Color& b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

PixelRect grown(const PixelRect& r, float by) { return PixelRect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

// The radius is cut to half the shorter side: a 200 by 40 bar asking for 24 gets 20.
void fillShape(DrawContext& dc, ImageShape shape, const PixelRect& r, float radius, Color c) {
  if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
  switch (shape) {
    case ImageShape::Rect: dc.fillRect(r, c); break;
    case ImageShape::RoundedRect: dc.fillRoundedRect(r, std::min(radius, std::min(r.w, r.h) * 0.5f), c); break;
    case ImageShape::Circle: dc.fillCircle(r.center(), std::min(r.w, r.h) * 0.5f, c); break;
  }
}

}  // namespace

Color Graphic::drawColor() const { return times(color, stateTint); }

Graphic::~Graphic() {
  // The pointer is null if awake() never ran, and then there is no entry to remove.
  if (indexedOn_) ui_detail::Index::global().remove(indexedOn_, this);
}

void Graphic::awake() {
  indexedOn_ = &gameObject();
  ui_detail::Index::global().add(indexedOn_, this);
  onAwake();
}

void Image::draw(DrawContext& dc, const UIDrawArgs& args) const {
  const Color c = drawColor();
  if (c.a <= 0) return;
  const float radius = std::max(0.0f, cornerRadius) * args.cornerScale;
  // The outline width is added to the corner radius below, which keeps both curves concentric.
  const float outline = std::max(0.0f, outlineWidth) * args.scale;
  if (shadow) {
    PixelRect s = grown(args.rect, outline);
    s.x += shadowOffset.x * args.scale;
    s.y -= shadowOffset.y * args.scale;  // y up in reference units, down in pixels
    fillShape(dc, shape, s, radius + outline, shadowColor.withAlpha(shadowColor.a * c.a));
  }
  if (outline > 0) fillShape(dc, shape, grown(args.rect, outline), radius + outline, outlineColor.withAlpha(outlineColor.a * c.a));
  // The outline is a full shape underneath, so a translucent fill lets its colour show through.
  fillShape(dc, shape, args.rect, radius, c);
}

TextStyle Text::style(float scale) const {
  TextStyle s;
  s.size = std::max(0.0f, fontSize) * scale;
  s.characterSpacing = characterSpacing;
  s.color = drawColor();
  s.align = alignment;
  s.valign = verticalAlignment;
  s.bold = bold;
  return s;
}

void Text::draw(DrawContext& dc, const UIDrawArgs& args) const {
  if (text.empty() || drawColor().a <= 0 || fontSize <= 0) return;
  dc.drawText(text, style(args.scale), args.rect);
}

}  // namespace engine
