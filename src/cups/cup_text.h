#pragma once
/// @file
/// Small helpers of the cup components: the tolerant comparison of stored areas, the texts of
/// the fill line's countdown and of the points gained, and a handle on whichever text component
/// (a UI Text or a world TextMesh) an object carries.

#include <string>
#include <string_view>

#include "platform/scene/handle.h"

namespace engine {
class SceneObject;
class Text;
class TextMesh;
}  // namespace engine

namespace cupful {

/// True when |a − b| is less than one millionth of the larger magnitude, or below a tiny
/// absolute floor (8 × the smallest float) for values at 0. Used to decide whether a write of a
/// cup's area is a change worth announcing.
bool AreasApproximatelyEqual(float a, float b);

/// `value` rounded to `decimals` places in double precision (halves to the even neighbour of
/// the scaled value), written as a plain decimal number without trailing zeros and without an
/// exponent: 2 → "2", 2.5 → "2.5", 2.47 → "2.47". Non-finite values give "0" (logged).
std::string FormatRounded(double value, int decimals);

/// The fill line's countdown text for `secondsLeft`: rounded to 2 places; a one-character text
/// gets ".00" appended, a three-character one "0": 2 → "2.00", 2.5 → "2.50", 2.47 → "2.47",
/// 10.5 → "10.5", 12 → "12".
std::string FormatCountdown(double secondsLeft);

/// How a gain of counted area is shown.
struct PointsLabel {
  std::string text;    ///< "+" and the rounded gain: 3.4 → "+3", 0.46 → "+0.5"
  bool small = false;  ///< the gain is below 1 (one decimal, the small font)
};
/// A gain of 1 or more is rounded to a whole number, a smaller one to one decimal (halves to
/// even in both cases): 2.5 → "+2", 1 → "+1", 0.97 → "+1" (small), 0.5 → "+0.5" (small).
PointsLabel FormatPointsGain(double gain);

/// The text component of one object: its UI Text if it has one, else its world TextMesh.
/// Holds checked references, so it may be kept across frames; every call on a handle whose
/// text is gone (or that found none) does nothing.
class CupText {
 public:
  CupText() = default;
  /// Looks for a text on `object` (nullptr gives an empty handle).
  static CupText on(const engine::SceneObject* object);

  /// True while the text component exists.
  explicit operator bool() const;
  /// The words shown ("" without a text).
  std::string text() const;
  void setText(std::string text);
  /// Font size in the component's own units (UI reference units or world units).
  float fontSize() const;
  void setFontSize(float size);
  /// Whether the text component is enabled (drawn).
  bool enabled() const;
  void setEnabled(bool enabled);

 private:
  engine::Ref<engine::Text> ui_;
  engine::Ref<engine::TextMesh> world_;
};

}  // namespace cupful
