#pragma once
/// @file
/// Easing curves: maps a tween's progress t in [0, 1] to how far the value has gone from its
/// start (0) to its end (1). Pure functions, no state; usable anywhere.

#include <cstdint>
#include <limits>

namespace engine {

/// The easing curves of the tweening library. Names are the ones scene files use.
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  /// Flashes between start and end `amplitude` times (a whole number, at least 1): it ends on
  /// the end value for an odd count and back on the start for an even one. `period` from −1 to
  /// 1: 0 keeps every flash full; towards 1 the flashes weaken over time, towards −1 they start
  /// weak and strengthen. The In/Out/InOut variants speed the flashes up, slow them down, or
  /// both, over the run.
  Flash, InFlash, OutFlash, InOutFlash,
};

/// Number of Ease values (for tables and loops).
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutFlash) + 1;

/// The ease a tween gets when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Overshoot of the back curves when none is given.
inline constexpr float kDefaultBackOvershoot = 1.70158f;

/// The two shape parameters of a curve. NaN means "this curve's default":
///  - back: `amplitude` is the overshoot (default 1.70158); `period` unused;
///  - elastic: `amplitude` (default 1, values below 1 count as 1) and `period` in units of the
///    run (default 0.3, 0.45 for in-out);
///  - flash: `amplitude` is the number of flashes (default 2), `period` the weakening (default 0);
///  - every other curve ignores both.
struct EaseParams {
  float amplitude = std::numeric_limits<float>::quiet_NaN();
  float period = std::numeric_limits<float>::quiet_NaN();
};

/// Replaces NaN parameters by the defaults of `ease` (so evaluateEase needs no checks).
EaseParams resolveEaseParams(Ease ease, EaseParams params = {});

/// The eased progress at t (clamped to [0, 1]). Every curve gives exactly 0 at t = 0 and exactly
/// 1 at t = 1, except an even flash count, which ends on 0. Back and elastic overshoot between.
/// `params` must be resolved (resolveEaseParams); unresolved NaN parameters give NaN.
float evaluateEase(Ease ease, float t, const EaseParams& params);

/// Same with the curve's default parameters.
inline float evaluateEase(Ease ease, float t) { return evaluateEase(ease, t, resolveEaseParams(ease)); }

/// The scene-file name of an ease ("OutQuad"), or "?" for a value out of range.
const char* easeName(Ease ease);

}  // namespace engine
