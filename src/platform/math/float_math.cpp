#include "float_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Everything below is plain double arithmetic in a fixed order; the build compiles it (as all
// game code) without contraction into fused multiply-adds and without fast-math, so every
// target evaluates the same operations. The constants are the nearest doubles to the values
// they name.

namespace engine::fmath {
namespace {

uint32_t bitsOf(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

double fromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// 2^n for n in the normal range of doubles.
double pow2(int n) { return fromBits(static_cast<uint64_t>(n + 1023) << 52); }

// Round to the nearest integer, halves to even (the magic number's add does the rounding).
double roundToInt(double x) {
  const double magic = 6755399441055744.0;  // 1.5 * 2^52
  return (x + magic) - magic;
}

constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;

// --- Reduction of an angle to [-pi/4, pi/4] and its quadrant ---------------------------------

// pi/2 in three parts: the first two have 33 significant bits, so a quadrant count below 2^20
// times either is exact.
constexpr double kPio2Part1 = 0x1.921fb54400000p+0;
constexpr double kPio2Part2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// The binary digits of 2/pi, 32 to a word.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041,
    0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C,
};

// For |x| < 2^20: x - k*pi/2 with pi/2 in three parts, the first product exact and the second
// difference kept as a sum of two doubles.
double reduceMedium(double x, int* quadrant) {
  const double k = roundToInt(x * kTwoOverPi);
  const double a = x - k * kPio2Part1;  // exact: both are multiples of 2^-32 and close
  const double b = k * kPio2Part2;      // exact
  const double hi = a - b;
  const double bb = a - hi;
  const double lo = (a - (hi + bb)) + (bb - b);  // the rounding error of a - b
  *quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  return hi + (lo - k * kPio2Part3);
}

// For any larger finite float: x * 2/pi modulo 4 in fixed point, from x's 24-bit significand
// times a 128-bit window of 2/pi's digits (the digits before the window only add multiples of
// 4). Exact to about 2^-100 of a quadrant.
double reduceLarge(uint32_t bits, int* quadrant) {
  using u128 = unsigned __int128;
  const uint64_t m = (bits & 0x7fffff) | 0x800000;
  const int e = static_cast<int>((bits >> 23) & 0xff) - 127 - 23;  // x = m * 2^e, e >= -3
  const int s = e >= 2 ? e - 1 : 1;  // the window starts at digit s (the first is digit 1)
  // 128 digits from digit s: five words shifted by the offset within the first.
  const int w = (s - 1) / 32, o = (s - 1) % 32;
  uint32_t win[4];
  for (int i = 0; i < 4; ++i) {
    const uint64_t pair = (static_cast<uint64_t>(kTwoOverPiBits[w + i]) << 32) | kTwoOverPiBits[w + i + 1];
    win[i] = static_cast<uint32_t>(pair >> (32 - o));
  }
  const uint64_t wHi = (static_cast<uint64_t>(win[0]) << 32) | win[1];
  const uint64_t wLo = (static_cast<uint64_t>(win[2]) << 32) | win[3];
  // P = m * window, 152 bits in three words; the binary point of x * 2/pi sits at bit sh.
  const u128 a = static_cast<u128>(m) * wLo, b = static_cast<u128>(m) * wHi;
  const uint64_t p0 = static_cast<uint64_t>(a);
  const u128 t = (a >> 64) + static_cast<uint64_t>(b);
  const uint64_t p1 = static_cast<uint64_t>(t);
  const uint64_t p2 = static_cast<uint64_t>(b >> 64) + static_cast<uint64_t>(t >> 64);
  const int sh = 127 - e + s;  // 126 ... 131
  const u128 high = (static_cast<u128>(p2) << 64) | p1;  // bits 64 and up
  int q = static_cast<int>(high >> (sh - 64)) & 3;
  // The 128 bits below the point.
  const int k = sh - 128;
  u128 frac = k >= 0 ? (high << (64 - k)) | (p0 >> k) : (high << (64 - k)) | (static_cast<u128>(p0) << -k);
  // To the nearest quadrant: a fraction of a half or more counts from the next one.
  const bool up = (frac >> 127) != 0;
  if (up) {
    q = (q + 1) & 3;
    frac = ~frac + 1;  // the distance back to the next quadrant
  }
  // frac * 2^-128 quadrants, to double: its top 64 bits from the first set one.
  double r = 0.0;
  if (frac != 0) {
    int lead = 0;
    while (!(frac >> 127)) {
      frac <<= 1;
      ++lead;
    }
    const uint64_t top = static_cast<uint64_t>(frac >> 64);
    r = static_cast<double>(top) * pow2(-64 - lead) * kPiOver2;
  }
  *quadrant = q;
  return up ? -r : r;
}

// |x| as an angle in [-pi/4, pi/4] plus a quadrant, for a finite float x.
double reduce(float ax, uint32_t abits, int* quadrant) {
  if (abits < 0x3f490fdb) {  // below pi/4
    *quadrant = 0;
    return ax;
  }
  if (abits < 0x49800000) return reduceMedium(ax, quadrant);  // below 2^20
  return reduceLarge(abits, quadrant);
}

// Taylor series on |r| <= pi/4: the first omitted terms are below 2^-54 of the result.
double sinPoly(double r) {
  const double r2 = r * r;
  const double p = -1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 +
                   r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0 +
                   r2 * (1.0 / 355687428096000.0)))))));
  return r + r * r2 * p;
}

double cosPoly(double r) {
  const double r2 = r * r;
  const double p = 1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                   r2 * (1.0 / 479001600 + r2 * (-1.0 / 87178291200.0 + r2 * (1.0 / 20922789888000.0 +
                   r2 * (-1.0 / 6402373705728000.0)))))));
  return 1.0 - 0.5 * r2 + r2 * r2 * p;
}

// --- atan ------------------------------------------------------------------------------------

// atan(k/16) for k = 0 ... 16.
constexpr double kAtanTable[17] = {
    0x0.0p+0,
    0x1.ff55bb72cfdeap-5, 0x1.fd5ba9aac2f6ep-4, 0x1.7b97b4bce5b02p-3, 0x1.f5b75f92c80ddp-3,
    0x1.362773707ebccp-2, 0x1.6f61941e4def1p-2, 0x1.a64eec3cc23fdp-2, 0x1.dac670561bb4fp-2,
    0x1.0657e94db30d0p-1, 0x1.1e00babdefeb4p-1, 0x1.345f01cce37bbp-1, 0x1.4978fa3269ee1p-1,
    0x1.5d58987169b18p-1, 0x1.700a7c5784634p-1, 0x1.819d0b7158a4dp-1, 0x1.921fb54442d18p-1,
};

// atan(t) for t in [0, 1]: atan(c) + atan((t - c) / (1 + t c)) with c the nearest sixteenth,
// which leaves an argument below 1/32 for a short series.
double atanUnit(double t) {
  const int k = static_cast<int>(t * 16 + 0.5);
  const double c = k / 16.0;
  const double u = (t - c) / (1.0 + t * c);
  const double u2 = u * u;
  const double p = -1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9 + u2 * (-1.0 / 11))));
  return kAtanTable[k] + (u + u * u2 * p);
}

// atan2 for finite doubles, not both zero, as C defines it.
double atan2Finite(double y, double x) {
  const double ay = y < 0 ? -y : y, ax = x < 0 ? -x : x;
  double a = ay <= ax ? atanUnit(ay / ax) : kPiOver2 - atanUnit(ax / ay);
  if (std::signbit(x)) a = kPi - a;
  return std::signbit(y) ? -a : a;
}

// --- exp -------------------------------------------------------------------------------------

// 2^(j/32) for j = 0 ... 31.
constexpr double kExp2Table[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
// ln(2)/32 in two parts, the first with 39 significant bits (exact times any k below 2^14).
constexpr double kLn2Over32Hi = 0x1.62e42fefa0000p-6;
constexpr double kLn2Over32Lo = 0x1.cf79abc9e3b3ap-45;
constexpr double k32OverLn2 = 0x1.71547652b82fep+5;

// e^r for |r| <= ln(2)/64: the first omitted term is below 2^-58.
double expPoly(double r) {
  return 1.0 + r * (1.0 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720))))));
}

// 2^(k/32) * e^r, for k within the float results' range.
double scaled(int k, double r) {
  const int j = k & 31, n = (k - j) / 32;
  return kExp2Table[j] * expPoly(r) * pow2(n);
}

}  // namespace

void sincos(float x, float* s, float* c) {
  const uint32_t bits = bitsOf(x), abits = bits & 0x7fffffff;
  if (abits >= 0x7f800000) {  // infinity or NaN
    *s = *c = x - x;
    return;
  }
  int q;
  const double r = reduce(x < 0 ? -x : x, abits, &q);
  const double sr = sinPoly(r), cr = cosPoly(r);
  double sv, cv;
  switch (q) {
    case 0: sv = sr; cv = cr; break;
    case 1: sv = cr; cv = -sr; break;
    case 2: sv = -sr; cv = -cr; break;
    default: sv = -cr; cv = sr; break;
  }
  *s = static_cast<float>(bits >> 31 ? -sv : sv);
  *c = static_cast<float>(cv);
}

float sin(float x) {
  const uint32_t bits = bitsOf(x), abits = bits & 0x7fffffff;
  if (abits >= 0x7f800000) return x - x;
  int q;
  const double r = reduce(x < 0 ? -x : x, abits, &q);
  double v = (q & 1) ? cosPoly(r) : sinPoly(r);
  if (q & 2) v = -v;
  return static_cast<float>(bits >> 31 ? -v : v);
}

float cos(float x) {
  const uint32_t abits = bitsOf(x) & 0x7fffffff;
  if (abits >= 0x7f800000) return x - x;
  int q;
  const double r = reduce(x < 0 ? -x : x, abits, &q);
  double v = (q & 1) ? sinPoly(r) : cosPoly(r);
  if (q == 1 || q == 2) v = -v;
  return static_cast<float>(v);
}

float atan2(float y, float x) {
  if (y != y || x != x) return x + y;
  const bool yInf = (bitsOf(y) & 0x7fffffff) == 0x7f800000, xInf = (bitsOf(x) & 0x7fffffff) == 0x7f800000;
  double a;
  if (yInf || xInf) {
    // Infinities stand for any larger finite value but keep C's exact answers.
    if (yInf && xInf) a = std::signbit(x) ? 3 * (kPi / 4) : kPi / 4;
    else if (yInf) a = kPiOver2;
    else a = std::signbit(x) ? kPi : 0.0;
    a = std::signbit(y) ? -a : a;
  } else if (y == 0 && x == 0) {
    a = std::signbit(x) ? kPi : 0.0;
    a = std::signbit(y) ? -a : a;
  } else {
    a = atan2Finite(y, x);
  }
  return static_cast<float>(a);
}

float asin(float x) {
  const double d = x;
  if (!(d >= -1.0 && d <= 1.0)) return (x - x) / (x - x);  // NaN, with the invalid flag
  return static_cast<float>(atan2Finite(d, std::sqrt(1.0 - d * d)));
}

float acos(float x) {
  const double d = x;
  if (!(d >= -1.0 && d <= 1.0)) return (x - x) / (x - x);
  return static_cast<float>(atan2Finite(std::sqrt(1.0 - d * d), d));
}

float exp2(float x) {
  if (x != x) return x + x;
  if (x >= 128.0f) return x * 0x1p127f;  // overflows to infinity (or is infinity)
  if (x < -151.0f) return 0.0f;
  const double k = roundToInt(static_cast<double>(x) * 32);
  const double f = x - k / 32;  // exact, within 1/64
  return static_cast<float>(scaled(static_cast<int>(k), f * kLn2));
}

float exp(float x) {
  if (x != x) return x + x;
  if (x > 89.0f) return x * 0x1p127f;
  if (x < -104.0f) return 0.0f;
  const double k = roundToInt(static_cast<double>(x) * k32OverLn2);
  const double r = (x - k * kLn2Over32Hi) - k * kLn2Over32Lo;  // the first difference is exact
  return static_cast<float>(scaled(static_cast<int>(k), r));
}

}  // namespace engine::fmath

extern "C" {
float cupful_sinf(float x) { return engine::fmath::sin(x); }
float cupful_cosf(float x) { return engine::fmath::cos(x); }
float cupful_atan2f(float y, float x) { return engine::fmath::atan2(y, x); }
float cupful_expf(float x) { return engine::fmath::exp(x); }
}
