#pragma once
/// @file
/// The float functions the simulation uses, written here so that every build (native, web)
/// computes the same bits: the C libraries' versions differ between platforms in the last bit
/// for a few percent of inputs, and a bouncing shape grows one bit into a different run.
///
/// Each function evaluates in double precision with only additions, multiplications,
/// divisions and square roots (exact IEEE operations on every target), and rounds once to
/// float, so the result is the correctly rounded value but for rare inputs whose exact value
/// lies within about 2^-50 of a halfway point between two floats; those too give the same bits
/// everywhere. The floor, remainder and rounding functions of <cmath> are exact by definition
/// and stay the library's.
///
/// Box2D's sources and headers are compiled with box2d_math.h, which routes their sinf, cosf,
/// atan2f and expf calls here.

namespace engine::fmath {

float sin(float x);
float cos(float x);
/// Both at once (one argument reduction): `*s = sin(x)`, `*c = cos(x)`.
void sincos(float x, float* s, float* c);
/// The angle of (x, y) in [-pi, pi], with C's rules for zeros and infinities.
float atan2(float y, float x);
float asin(float x);
float acos(float x);
float exp(float x);
float exp2(float x);

}  // namespace engine::fmath

extern "C" {
// The same functions under C names, for the code compiled with box2d_math.h.
float cupful_sinf(float x);
float cupful_cosf(float x);
float cupful_atan2f(float y, float x);
float cupful_expf(float x);
}
