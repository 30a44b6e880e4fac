#pragma once
// Comparing the pixels of PNG files read back in tests (png_read.h).

#include <gmock/gmock.h>

#include <cstdlib>
#include <ostream>

#include "png_read.h"

namespace testing_support {

inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// Each of red, green and blue within `tolerance` of the expected colour's.
MATCHER_P2(NearColor, expected, tolerance, "") {
  return std::abs(arg.r - expected.r) <= tolerance && std::abs(arg.g - expected.g) <= tolerance &&
         std::abs(arg.b - expected.b) <= tolerance;
}

}  // namespace testing_support
