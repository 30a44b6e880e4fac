/*
 * Measures, bounds and draws a text placed in the world. The measure is taken once at a fixed
 * probe size and cached per em, so a change of font size or object scale needs no new measuring.
 * bounds() builds on worldSize() and keeps its own cache, keyed by the transform's change stamp
 * and the text settings. draw() uses neither cache: it turns the same fields into a screen-space
 * style and hands them to the canvas.
 */
#include "platform/render/text_mesh.h"

#include <cmath>
#include <numbers>

#include "platform/math/float_math.h"
#include "platform/render/camera.h"
#include "platform/render/internal/canvas.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace engine {

glm::vec2 TextMesh::worldSize() const {
  if (!measured_ || measuredText_ != text || measuredSpacing_ != characterSpacing || measuredBold_ != bold) {
    // Without a renderer the estimate is 0.6 em per byte and 1.17 em high: "Hello" gives 192 px,
    // which is 3 em wide.
    constexpr float kProbe = 64;  // measure at 64 px per em, then scale to world units
    Engine* e = gameObject().engine();
    Renderer* r = e ? e->get<Renderer>() : nullptr;
    TextStyle style;
    style.size = kProbe;
    style.characterSpacing = characterSpacing;
    style.bold = bold;
    glm::vec2 px = r ? r->drawContext().measureText(text, style)
                     : glm::vec2(static_cast<float>(text.size()) * kProbe * 0.6f, text.empty() ? 0.0f : kProbe * 1.17f);
    unitSize_ = px / kProbe;
    measuredText_ = text;
    measuredSpacing_ = characterSpacing;
    measuredBold_ = bold;
    measured_ = true;
    // Stamps start at 1, so 0 matches none and forces the next bounds() to rebuild.
    boundsStamp_ = 0;  // made from another measure
  }
  glm::vec3 s = transform().lossyScale();
  float em = fontSize * std::abs(s.y);
  return unitSize_ * em;
}

Bounds2D TextMesh::bounds() const {
  if (text.empty()) return {};
  // The visibility pass asks every frame; most texts have neither changed nor moved since.
  const uint64_t stamp = transform().chainChangeStamp();
  if (stamp == boundsStamp_ && fontSize == boundsFontSize_ && alignment == boundsAlign_ && measured_ &&
      text == measuredText_ && characterSpacing == measuredSpacing_ && bold == measuredBold_)
    return bounds_;
  glm::vec2 size = worldSize();
  glm::vec3 p = transform().position();
  // Left edge relative to the anchor: for a width of 4 it is 0, -4 or -2 for left, right or centre
  // alignment.
  float left = alignment == TextAlign::Left ? 0.0f : alignment == TextAlign::Right ? -size.x : -size.x * 0.5f;
  // Corners of the box around the anchor, turned with the object.
  glm::vec3 x = transform().rotation() * glm::vec3(1, 0, 0);
  float a = fmath::atan2(x.y, x.x);
  glm::vec2 ux{fmath::cos(a), fmath::sin(a)}, uy{-ux.y, ux.x};
  Bounds2D b;
  for (float cx : {left, left + size.x})
    for (float cy : {-size.y * 0.5f, size.y * 0.5f}) b.encapsulate(glm::vec2(p.x, p.y) + ux * cx + uy * cy);
  bounds_ = b;
  boundsStamp_ = stamp;
  boundsFontSize_ = fontSize;
  boundsAlign_ = alignment;
  return b;
}

void TextMesh::draw(SdlCanvas& canvas, const CameraView& view) {
  if (text.empty() || color.a <= 0) return;
  glm::vec3 s = transform().lossyScale();
  TextStyle style;
  style.size = fontSize * std::abs(s.y) * view.pixelsPerUnit();
  // Text under one pixel high on screen is skipped.
  if (style.size < 1.0f) return;
  style.characterSpacing = characterSpacing;
  style.color = color;
  style.align = alignment;
  style.valign = TextVAlign::Middle;
  style.bold = bold;
  glm::vec3 x = transform().rotation() * glm::vec3(1, 0, 0);
  // The camera's own turn is taken off, so the text keeps its angle in the world.
  float angle = fmath::atan2(x.y, x.x) - view.angle;
  canvas.drawTextAt(text, style, view.worldToScreen(transform().position()), angle * 180.0f / std::numbers::pi_v<float>);
}

}  // namespace engine
