#pragma once
// Included ahead of every source that is compiled with Box2D's headers (Box2D's own, when
// scripts/native-libs and scripts/web-build build it, and ours through the box2d::box2d
// target): the C library's headers come first, so their declarations keep their names, and
// the float functions Box2D calls are then routed to the game's own (float_math.h), which give
// the same bits on every build. sqrtf and floorf are exact and stay the library's.
#ifdef __cplusplus
#include <cmath>
extern "C" {
#endif
#include <math.h>
float cupful_sinf(float x);
float cupful_cosf(float x);
float cupful_atan2f(float y, float x);
float cupful_expf(float x);
#ifdef __cplusplus
}
#endif

#define sinf cupful_sinf
#define cosf cupful_cosf
#define atan2f cupful_atan2f
#define expf cupful_expf
