/*
 * Turns areas and times into the short texts the cup components show, and writes them to whichever
 * text component an object has. FormatCountdown and FormatPointsGain both round through
 * FormatRounded and then adjust its result. CupText settles on one component in on(); its other
 * methods try the UI reference first and then the world one.
 */
#include "cups/cup_text.h"

#include <cmath>
#include <limits>

#include "platform/log/log.h"
#include "platform/math/number_text.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"

namespace cupful {

bool AreasApproximatelyEqual(float a, float b) {
  const float larger = std::max(std::fabs(a), std::fabs(b));
  // Keeps the strict comparison true for two zeros: the relative limit is then 0, and 0 < 0 would
  // report a change. For 10 and 10.000005 the relative limit is 1e-5, so they count as equal.
  const float floor = std::numeric_limits<float>::denorm_min() * 8;
  return std::fabs(b - a) < std::max(1e-6f * larger, floor);
}

std::string FormatRounded(double value, int decimals) {
  if (!std::isfinite(value)) {
    engine::Log::error("Cup texts: a number to show is not finite; showing 0");
    return "0";
  }
  // 10^decimals by multiplying (exact up to 10^22), not the C library's pow.
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Negative decimals round to tens and up: with -1 the scale is 0.1, so 25 becomes 2.5, then 2,
  // then 20.
  for (int i = 0; i > decimals; --i) scale /= 10;
  // nearbyint rounds in the default mode: to nearest, halves to even.
  double rounded = std::nearbyint(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0"
  // Fixed notation with the fewest digits that read back as the same double: no trailing zeros.
  return engine::fixedText(rounded);
}

// The length is taken after rounding, so 9.999 becomes "10", which has two characters and gets
// nothing appended.
std::string FormatCountdown(double secondsLeft) {
  std::string s = FormatRounded(secondsLeft, 2);
  if (s.size() == 1) s += ".00";
  else if (s.size() == 3) s += "0";
  return s;
}

PointsLabel FormatPointsGain(double gain) {
  const bool small = gain < 1;
  return PointsLabel{"+" + FormatRounded(gain, small ? 1 : 0), small};
}

// --- CupText ---

CupText CupText::on(const engine::SceneObject* object) {
  CupText t;
  if (!object) return t;
  if (auto* ui = object->getComponent<engine::Text>()) t.ui_ = ui;
  else if (auto* world = object->getComponent<engine::TextMesh>()) t.world_ = world;
  return t;
}

CupText::operator bool() const { return ui_ || world_; }

std::string CupText::text() const {
  if (auto* t = ui_.get()) return t->text;
  if (auto* t = world_.get()) return t->text;
  return {};
}

void CupText::setText(std::string text) {
  if (auto* t = ui_.get()) t->text = std::move(text);
  else if (auto* w = world_.get()) w->text = std::move(text);
}

float CupText::fontSize() const {
  if (auto* t = ui_.get()) return t->fontSize;
  if (auto* t = world_.get()) return t->fontSize;
  return 0;
}

void CupText::setFontSize(float size) {
  if (auto* t = ui_.get()) t->fontSize = size;
  else if (auto* w = world_.get()) w->fontSize = size;
}

bool CupText::enabled() const {
  if (auto* t = ui_.get()) return t->enabled();
  if (auto* t = world_.get()) return t->enabled();
  return false;
}

void CupText::setEnabled(bool enabled) {
  if (auto* t = ui_.get()) t->setEnabled(enabled);
  else if (auto* w = world_.get()) w->setEnabled(enabled);
}

}  // namespace cupful
