/*
 * Runs every easing curve, found by casting the integers below kEaseCount, through EaseValue. The
 * ends must be exact, and the reduced-motion switch must flatten the curves that spring. That
 * switch outlives the call that sets it and changes what EaseValue returns afterwards, so the
 * second test turns it off before it ends.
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
    EXPECT_EQ(EaseValue(ease, std::nextafter(0.f, -1.f)), 0.f);
    EXPECT_EQ(EaseValue(ease, 0.f), 0.f);
    EXPECT_EQ(EaseValue(ease, 1.f), 1.f);
    EXPECT_EQ(EaseValue(ease, std::nextafter(1.f, 2.f)), 1.f);
    EXPECT_EQ(EaseValue(ease, std::numeric_limits<float>::infinity()), 1.f);
  }
}

TEST(EaseTest, ReducedMotionTakesTheOvershootOutOfEveryCurve) {
  // Without it the springy curves leave [0, 1] or turn back on their way; with it no curve
  // does, and the calm ones are untouched.
  auto springs = [](Ease ease) {
    float last = 0.f;
    for (int i = 1; i < 200; ++i) {
      const float v = EaseValue(ease, static_cast<float>(i) / 200.f);
      // The 1e-5 slack keeps float rounding from counting as a spring.
      if (v < -1e-5f || v > 1.f + 1e-5f || v < last - 1e-5f) return true;
      last = v;
    }
    return false;
  };
  for (Ease ease : {Ease::OutBack, Ease::InBack, Ease::InOutBack, Ease::OutElastic, Ease::OutBounce}) {
    EXPECT_TRUE(springs(ease)) << EaseName(ease);
  }
  SetReducedMotion(true);
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease ease = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(EaseName(ease)));
    EXPECT_FALSE(springs(ease));
    if (CalmEase(ease) == ease) {
      const float calm = EaseValue(ease, 0.3f);
      // EaseValue gives the plain curve only while the switch is off, so it goes off for this one
      // comparison and back on for the next ease.
      SetReducedMotion(false);
      EXPECT_EQ(calm, EaseValue(ease, 0.3f)) << "a calm curve is played as it is";
      SetReducedMotion(true);
    }
  }
  EXPECT_EQ(CalmEase(Ease::OutBack), Ease::OutCubic);
  EXPECT_EQ(CalmEase(Ease::InOutElastic), Ease::InOutCubic);
  SetReducedMotion(false);
}
