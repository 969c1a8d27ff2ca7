/*
 * Checks that each ease returns exactly 0 for progress at or below 0 and exactly 1 at or above 1,
 * infinity included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/tween/Ease.h"

using namespace engine;

TEST(EaseTest, ProgressIsClampedToZeroAndOne) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease ease = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(EaseName(ease)));
    EXPECT_EQ(EaseValue(ease, -2.f), 0.f);
    // nextafter gives the closest float outside the range, the smallest overshoot there is.
    EXPECT_EQ(EaseValue(ease, std::nextafter(0.f, -1.f)), 0.f);
    EXPECT_EQ(EaseValue(ease, 0.f), 0.f);
    EXPECT_EQ(EaseValue(ease, 1.f), 1.f);
    EXPECT_EQ(EaseValue(ease, std::nextafter(1.f, 2.f)), 1.f);
    EXPECT_EQ(EaseValue(ease, std::numeric_limits<float>::infinity()), 1.f);
  }
}
