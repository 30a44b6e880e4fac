/*
 * Turns a progress fraction into an eased value by way of pure functions that share no mutable
 * state. Parameters go through resolveEaseParams() first, which swaps NaN for a default that suits
 * the curve, because evaluateEase() passes them to the formulas as they are. Evaluation handles
 * the flash curves first, then pins the ends of the others to exactly 0 and 1, so the remaining
 * formulas only see values strictly between. Most out curves are the in curve turned around, 1 -
 * in(1 - t), and the in-out curves join two half-size copies at 0.5.
 */
#include "platform/tween/ease.h"

#include <algorithm>
#include <cmath>

#include "platform/math/float_math.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

float powi(float x, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

float inPow(float t, int n) { return powi(t, n); }
float outPow(float t, int n) { return 1 - powi(1 - t, n); }
float inOutPow(float t, int n) {
  // First half: the in curve squeezed into [0, 0.5]; second half its mirror.
  return t < 0.5f ? 0.5f * powi(2 * t, n) : 1 - 0.5f * powi(2 - 2 * t, n);
}

// k equals d squared, which makes neighbouring hops meet at exactly 1: the first ends at t = 1 / d
// with k / (d * d) = 1, and the second starts half a hop before its centre with 0.25 + 0.75 = 1.
float outBounce(float t) {
  // Four parabolic hops of shrinking height; the last one lands on 1.
  constexpr float k = 7.5625f, d = 2.75f;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

// Exponentially growing sine, the in half of the elastic curves, for t in (0, 1).
float inElastic(float t, float amplitude, float period) {
  // An amplitude below 1 would push 1 / a outside the domain of asin.
  float a = std::max(amplitude, 1.0f);
  // This phase shift makes the curve reach 1 at t = 1. With amplitude 1 it is a quarter period, so
  // period 0.3 gives 0.075. The period must not be 0, since the sine below divides by it.
  float shift = period / kTwoPi * fmath::asin(1 / a);
  float u = t - 1;
  return -(a * fmath::exp2(10 * u) * fmath::sin((u - shift) * kTwoPi / period));
}

float outElastic(float t, float amplitude, float period) { return 1 - inElastic(1 - t, amplitude, period); }

// Flashes: turning points at k / n alternate between the end (odd k) and the start (even k).
// Every turning point but the first and the last is pulled towards the final value by the
// envelope, which weakens (period > 0) or strengthens (period < 0) the flashes over time.
float flash(float t, float count, float period) {
  // The count is rounded to at least one segment. An odd count ends on 1 and an even one on 0, so
  // 2 goes up and comes back.
  const int n = std::max(1, static_cast<int>(std::lround(count)));
  const float p = std::clamp(period, -1.0f, 1.0f);
  const float finalValue = (n % 2 == 1) ? 1.0f : 0.0f;
  auto turningPoint = [&](int k) {
    if (k <= 0) return 0.0f;
    if (k >= n) return finalValue;
    const float raw = (k % 2 == 1) ? 1.0f : 0.0f;
    const float s = static_cast<float>(k) / n;
    // With n = 4 the final value is 0; period 1 gives peaks of 0.75 and 0.25 at k = 1 and 3, and
    // period -1 gives 0.25 and 0.75.
    const float envelope = p >= 0 ? 1 - p * s : 1 + p * (1 - s);
    return finalValue + (raw - finalValue) * envelope;
  };
  const float x = t * n;
  int k = static_cast<int>(x);
  // At t = 1, x equals n; staying in the last segment makes u = 1 and returns the final value
  // exactly.
  if (k >= n) k = n - 1;
  const float u = x - k;
  const float a = turningPoint(k), b = turningPoint(k + 1);
  return a + (b - a) * u;
}

}  // namespace

// NaN means "not set". Values given explicitly are kept, except an elastic period of 0 or less,
// which the formula could not divide by.
EaseParams resolveEaseParams(Ease ease, EaseParams p) {
  const bool noA = std::isnan(p.amplitude), noP = std::isnan(p.period);
  switch (ease) {
    case Ease::InBack: case Ease::OutBack: case Ease::InOutBack:
      if (noA) p.amplitude = kDefaultBackOvershoot;
      if (noP) p.period = 0;
      break;
    case Ease::InElastic: case Ease::OutElastic:
      if (noA) p.amplitude = 1;
      if (noP || p.period <= 0) p.period = 0.3f;
      break;
    case Ease::InOutElastic:
      if (noA) p.amplitude = 1;
      if (noP || p.period <= 0) p.period = 0.45f;
      break;
    case Ease::Flash: case Ease::InFlash: case Ease::OutFlash: case Ease::InOutFlash:
      // For flashes the amplitude is the number of segments, so the default is one rise and one
      // fall.
      if (noA) p.amplitude = 2;
      if (noP) p.period = 0;
      break;
    default:
      if (noA) p.amplitude = 0;
      if (noP) p.period = 0;
      break;
  }
  return p;
}

float evaluateEase(Ease ease, float t, const EaseParams& params) {
  // Flashes may end on 0, so they handle their own ends.
  switch (ease) {
    case Ease::Flash: return flash(std::clamp(t, 0.0f, 1.0f), params.amplitude, params.period);
    // Easing t before the flash changes only the spacing of the turning points in time, not their
    // heights.
    case Ease::InFlash: return flash(inPow(std::clamp(t, 0.0f, 1.0f), 2), params.amplitude, params.period);
    case Ease::OutFlash: return flash(outPow(std::clamp(t, 0.0f, 1.0f), 2), params.amplitude, params.period);
    case Ease::InOutFlash: return flash(inOutPow(std::clamp(t, 0.0f, 1.0f), 2), params.amplitude, params.period);
    default: break;
  }
  // The exact ends matter: the InExpo formula alone would give 2^-10, about 0.001, at t = 0.
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - fmath::cos(t * kHalfPi);
    case Ease::OutSine: return fmath::sin(t * kHalfPi);
    case Ease::InOutSine: return 0.5f * (1 - fmath::cos(t * kPi));
    case Ease::InQuad: return inPow(t, 2);
    case Ease::OutQuad: return outPow(t, 2);
    case Ease::InOutQuad: return inOutPow(t, 2);
    case Ease::InCubic: return inPow(t, 3);
    case Ease::OutCubic: return outPow(t, 3);
    case Ease::InOutCubic: return inOutPow(t, 3);
    case Ease::InQuart: return inPow(t, 4);
    case Ease::OutQuart: return outPow(t, 4);
    case Ease::InOutQuart: return inOutPow(t, 4);
    case Ease::InQuint: return inPow(t, 5);
    case Ease::OutQuint: return outPow(t, 5);
    case Ease::InOutQuint: return inOutPow(t, 5);
    case Ease::InExpo: return fmath::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - fmath::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? 0.5f * fmath::exp2(20 * t - 10) : 1 - 0.5f * fmath::exp2(10 - 20 * t);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (1 - t) * (1 - t));
    case Ease::InOutCirc:
      return t < 0.5f ? 0.5f * (1 - std::sqrt(1 - 4 * t * t)) : 0.5f * (1 + std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)));
    case Ease::InElastic: return inElastic(t, params.amplitude, params.period);
    case Ease::OutElastic: return outElastic(t, params.amplitude, params.period);
    case Ease::InOutElastic:
      return t < 0.5f ? 0.5f * inElastic(2 * t, params.amplitude, params.period)
                      : 0.5f + 0.5f * outElastic(2 * t - 1, params.amplitude, params.period);
    case Ease::InBack: {
      const float s = params.amplitude;
      // Below 0 while t < s / (s + 1): with s = 1, t = 0.25 gives 0.0625 * -0.5 = -0.03125.
      return t * t * ((s + 1) * t - s);
    }
    case Ease::OutBack: {
      const float s = params.amplitude, u = t - 1;
      return 1 + u * u * ((s + 1) * u + s);
    }
    case Ease::InOutBack: {
      // The overshoot is scaled so that each half dips as far as the plain curve would.
      const float s = params.amplitude * 1.525f;
      if (t < 0.5f) {
        const float u = 2 * t;
        return 0.5f * u * u * ((s + 1) * u - s);
      }
      // u runs from -1 to 0 here, and at t = 0.5 both halves give 0.5.
      const float u = 2 * t - 2;
      return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? 0.5f * (1 - outBounce(1 - 2 * t)) : 0.5f * (1 + outBounce(2 * t - 1));
    default: return t;
  }
}

const char* easeName(Ease ease) {
  // Indexed by the enum's numeric value, so the order must match the declaration of Ease; a
  // missing name would shift the later ones and leave a null pointer at the end.
  static const char* const names[kEaseCount] = {
      "Linear",
      "InSine", "OutSine", "InOutSine",
      "InQuad", "OutQuad", "InOutQuad",
      "InCubic", "OutCubic", "InOutCubic",
      "InQuart", "OutQuart", "InOutQuart",
      "InQuint", "OutQuint", "InOutQuint",
      "InExpo", "OutExpo", "InOutExpo",
      "InCirc", "OutCirc", "InOutCirc",
      "InElastic", "OutElastic", "InOutElastic",
      "InBack", "OutBack", "InOutBack",
      "InBounce", "OutBounce", "InOutBounce",
      "Flash", "InFlash", "OutFlash", "InOutFlash",
  };
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? names[i] : "?";
}

}  // namespace engine
