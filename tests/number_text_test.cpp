// Numbers to text and back: the library-free forms the web build uses give what the standard
// library gives natively.

#include <gtest/gtest.h>

#include <limits>

#include "platform/math/number_text.h"

namespace {

TEST(NumberText, PortableFormsMatchTheStandardLibrary) {
  // Zero and minus zero compare equal as floats, but here their texts are compared, so a lost sign
  // would show. 16777216 is 2^24, beyond which a float can no longer hold every whole number.
  for (float v : {0.0f, -0.0f, 1.0f, 40.0f, -1.5f, 3.25f, 0.1f, 2.31f, 1.0f / 3.0f, 123456.78f, 5.04f * 0.6f, 1e-3f, 1e-4f, 1e20f, 16777216.0f})
    EXPECT_EQ(engine::portable::shortestText(v), engine::shortestText(v)) << v;
  for (double v : {0.0, 40.0, 2.5, 0.125, 0.1, 1.05, 12.35, 3.3 * 0.7, 1e6, 99.99, 1e-7, 1.0 / 3.0}) {
    EXPECT_EQ(engine::portable::fixedText(v), engine::fixedText(v)) << v;
    EXPECT_EQ(engine::portable::shortestText(v), engine::shortestText(v)) << v;
  }
  const std::numeric_limits<float> f;
  EXPECT_EQ(engine::portable::shortestText(f.infinity()), "inf");
  EXPECT_EQ(engine::portable::shortestText(-f.infinity()), "-inf");
  EXPECT_EQ(engine::portable::shortestText(f.quiet_NaN()), "nan");
}

TEST(NumberText, ParsingTakesTheWholeTextOnly) {
  const char* good[] = {"0", "1", "-2.5", "0.016666666666666666", "1e3", ".5"};
  // Leftover characters make a text bad even when a number leads it, as in "1x". "1e999" is well
  // formed but beyond the largest double, about 1.8e308, so overflow must be refused too.
  const char* bad[] = {"", " 1", "+1", "1 ", "1x", "0x10", "1e999", "abc", "1.2.3"};
  for (const char* t : good) {
    // No good text spells -7, so if just one parser reports success without storing its result,
    // the comparison below fails.
    double a = -7, b = -7;
    EXPECT_TRUE(engine::parseWhole(t, a)) << t;
    EXPECT_TRUE(engine::portable::parseWhole(t, b)) << t;
    EXPECT_EQ(a, b) << t;
  }
  for (const char* t : bad) {
    double v = 0;
    EXPECT_FALSE(engine::parseWhole(t, v)) << t;
    EXPECT_FALSE(engine::portable::parseWhole(t, v)) << t;
  }
}

}  // namespace
