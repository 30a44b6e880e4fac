// The game's float functions: correctly rounded against the C library's long double versions
// (64-bit significands, far closer than a float's half step), over the ranges play reaches and
// over random bit patterns of every size; C's answers at zeros, infinities and NaN.
// scripts/web-test checks that the web build computes the same bits (float_math_digest).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "platform/math/float_math.h"

namespace {

namespace fm = engine::fmath;

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

float fromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The float nearest the exact value `ref`, or nothing when `ref` lies so near a halfway point
// that its own last bits could decide the rounding.
bool nearestFloat(long double ref, float* out) {
  const float f = static_cast<float>(ref);
  if (std::isinf(f) || ref == 0) {
    *out = f;
    return true;
  }
  const float other = ref > f ? std::nextafter(f, INFINITY) : std::nextafter(f, -INFINITY);
  const long double mid = (static_cast<long double>(f) + other) / 2;
  if (std::fabs(ref - mid) <= std::fabs(ref) * 0x1p-58L) return false;
  *out = f;
  return true;
}

struct Unary {
  const char* name;
  float (*ours)(float);
  long double (*ref)(long double);
  float lo, hi;  // the uniform part of the inputs; random bit patterns are tried too
};

float sinOfSincos(float x) {
  float s, c;
  fm::sincos(x, &s, &c);
  return s;
}
float cosOfSincos(float x) {
  float s, c;
  fm::sincos(x, &s, &c);
  return c;
}

TEST(FloatMath, CorrectlyRoundedOverPlayRangesAndEveryMagnitude) {
  const Unary cases[] = {
      {"sin", fm::sin, sinl, -20.0f, 20.0f},
      {"cos", fm::cos, cosl, -20.0f, 20.0f},
      {"sincos (sin)", sinOfSincos, sinl, -2000.0f, 2000.0f},
      {"sincos (cos)", cosOfSincos, cosl, -2000.0f, 2000.0f},
      {"asin", fm::asin, asinl, -1.0f, 1.0f},
      {"acos", fm::acos, acosl, -1.0f, 1.0f},
      {"exp2", fm::exp2, exp2l, -152.0f, 129.0f},
      {"exp", fm::exp, expl, -105.0f, 90.0f},
  };
  std::mt19937 rng(7);
  for (const Unary& c : cases) {
    std::uniform_real_distribution<float> uniform(c.lo, c.hi);
    int tried = 0, wrong = 0;
    std::ostringstream first;
    for (int i = 0; i < 300000; ++i) {
      float x = i % 3 == 0 ? fromBits(static_cast<uint32_t>(rng())) : uniform(rng);
      if (std::isnan(x)) continue;
      if ((c.ours == fm::asin || c.ours == fm::acos) && std::fabs(x) > 1) x = std::fmod(x, 1.0f);
      float want;
      if (!nearestFloat(c.ref(x), &want)) continue;
      ++tried;
      const float got = c.ours(x);
      if (bits(got) != bits(want) && wrong++ == 0) first << std::hexfloat << x << " gives " << got << ", not " << want;
    }
    EXPECT_EQ(wrong, 0) << c.name << ": " << wrong << " of " << tried << " not the nearest float, first " << first.str();
  }
}

TEST(FloatMath, Atan2CorrectlyRoundedInEveryQuadrant) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(-12.0f, 12.0f);
  int tried = 0, wrong = 0;
  std::ostringstream first;
  for (int i = 0; i < 400000; ++i) {
    const float y = i % 4 == 0 ? fromBits(static_cast<uint32_t>(rng())) : uniform(rng);
    const float x = i % 5 == 0 ? fromBits(static_cast<uint32_t>(rng())) : uniform(rng);
    if (std::isnan(x) || std::isnan(y)) continue;
    float want;
    if (!nearestFloat(atan2l(y, x), &want)) continue;
    ++tried;
    const float got = fm::atan2(y, x);
    if (bits(got) != bits(want) && wrong++ == 0)
      first << std::hexfloat << "(" << y << ", " << x << ") gives " << got << ", not " << want;
  }
  EXPECT_EQ(wrong, 0) << wrong << " of " << tried << " not the nearest float, first " << first.str();
}

// Angles a whole number of quarter turns away from zero, where the reduction has to keep
// digits of pi far below a float's: sin and cos of the floats nearest k*pi/2.
TEST(FloatMath, NearMultiplesOfAQuarterTurn) {
  int wrong = 0;
  for (long k = 1; k < 2000000; k = k * 3 / 2 + 1) {
    const float x = static_cast<float>(k * 1.5707963267948966192L);
    for (float v : {x, std::nextafter(x, 0.0f), std::nextafter(x, INFINITY), -x}) {
      float ws, wc;
      if (nearestFloat(sinl(v), &ws)) wrong += bits(fm::sin(v)) != bits(ws);
      if (nearestFloat(cosl(v), &wc)) wrong += bits(fm::cos(v)) != bits(wc);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(FloatMath, ZerosInfinitiesAndNaNAsC) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1.0f, -1.0f, 1e-40f, -1e-40f, 200.0f, -200.0f};
  auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); };
  auto special = [](float v) { return v == 0 || std::isinf(v) || std::isnan(v); };
  for (float y : specials) {
    for (float x : specials) {
      if (special(x) || special(y)) {
        EXPECT_TRUE(same(fm::atan2(y, x), std::atan2(y, x))) << "atan2(" << y << ", " << x << ") = " << fm::atan2(y, x);
      }
    }
    EXPECT_TRUE(same(fm::sin(y), std::sin(y))) << "sin " << y;
    EXPECT_TRUE(same(fm::cos(y), std::cos(y))) << "cos " << y;
    EXPECT_TRUE(same(fm::exp(y), std::exp(y))) << "exp " << y;
    EXPECT_TRUE(same(fm::exp2(y), std::exp2(y))) << "exp2 " << y;
    EXPECT_TRUE(same(fm::asin(y), std::asin(y))) << "asin " << y;
    EXPECT_TRUE(same(fm::acos(y), std::acos(y))) << "acos " << y;
  }
  EXPECT_EQ(fm::exp(89.0f), inf);
  EXPECT_EQ(fm::exp2(128.0f), inf);
  EXPECT_EQ(fm::exp2(-149.0f), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(fm::exp2(-150.0f), 0.0f) << "half the smallest float rounds to even, zero";
}

}  // namespace
