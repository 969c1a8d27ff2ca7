/*
 * Drives timers with hand-fed frame times and checks in which frames their callbacks come. Time
 * passes when a test calls engine::Time::BeginFrame with a step; the Update that follows reads it
 * and makes the calls. The Run helper pairs the two and turns the growth of a call counter into
 * frame numbers, which the timing tests compare with a list. The arguments of Schedule are
 * callback, period, delay and number of calls, in that order.
 */
#include "framework/Manager/TimeManger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Time.h"

namespace {

using Orvex::Manager::TimeManger;

class TimeMangerTest : public ::testing::Test {
 protected:

  // Runs `frames` frames of `dt` seconds; returns the 1-based frame numbers in which `calls` grew.
  std::vector<int> Run(int frames, float dt, const int& calls) {
    // The counter comes in by reference because callbacks change it during the loop; a frame with
    // two calls would be listed twice.
    std::vector<int> hits;
    for (int f = 1; f <= frames; ++f) {
      const int before = calls;
      engine::Time::BeginFrame(dt);
      tm.Update();
      for (int i = before; i < calls; ++i) hits.push_back(f);
    }
    return hits;
  }

  TimeManger tm;
  int calls = 0;
  TimeManger::TimerHandler count = [this] { ++calls; };
};

// Steps of 0.25 s are exact in binary, so no rounding shifts a frame. Frame 1 calls at once and
// keeps its 0.25 s, so the next full second is reached in frame 4, not 5.
TEST_F(TimeMangerTest, FirstCallWithoutDelayComesInTheFirstUpdateThenTheRemainderCarries) {
  tm.Schedule(count, 1.f, 0.f, 0);
  EXPECT_EQ(Run(16, 0.25f, calls), (std::vector<int>{1, 4, 8, 12, 16}));
}

// The 2 s delay ends in frame 8 (8 × 0.25), then 0.5 s is two frames; after the third call the
// timer is gone.
TEST_F(TimeMangerTest, DelayThenPeriodForAFixedNumberOfCalls) {
  tm.Schedule(count, 0.5f, 2.f, 3);
  EXPECT_EQ(Run(20, 0.25f, calls), (std::vector<int>{8, 10, 12}));
  EXPECT_EQ(tm.Count(), 0u);
}

TEST_F(TimeMangerTest, RepeatCountsCallsAndZeroOrBelowRunsWithoutEnd) {
  struct Case {
    int repeat;
    int expectedCalls;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, 10}, Case{-1, 10}, Case{-5, 10}}) {
    TimeManger timers;
    int n = 0;
    timers.Schedule([&] { ++n; }, 0.f, 0.f, c.repeat);
    for (int f = 0; f < 10; ++f) {
      engine::Time::BeginFrame(0.1f);
      timers.Update();
    }
    EXPECT_EQ(n, c.expectedCalls) << "repeat " << c.repeat;
    // Fewer than ten calls in ten frames means the timer ran out and was removed; an endless one
    // is still counted.
    EXPECT_EQ(timers.Count(), c.expectedCalls < 10 ? 0u : 1u) << "repeat " << c.repeat;
  }
}

TEST_F(TimeMangerTest, TimersAdvanceInSchedulingOrder) {
  std::vector<int> order;
  for (int i = 1; i <= 4; ++i) tm.Schedule([&order, i] { order.push_back(i); }, 0.f, 0.f, 1);
  engine::Time::BeginFrame(0.1f);
  tm.Update();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TimeMangerTest, InsIsOneInstance) { EXPECT_EQ(&TimeManger::Ins(), &TimeManger::Ins()); }

TEST_F(TimeMangerTest, ZeroPeriodRunsEveryFrame) {
  tm.Schedule(count, 0.f, 0.f, 0);
  EXPECT_EQ(Run(5, 0.016f, calls).size(), 5u);
}

// Three periods fit into a 0.3 s frame, yet the missed calls are not made up within it.
TEST_F(TimeMangerTest, AtMostOneCallPerFrame) {
  tm.Schedule(count, 0.1f, 0.f, 0);
  EXPECT_EQ(Run(6, 0.3f, calls), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TimeMangerTest, TimersStandStillWhileTimeScaleIsZero) {
  tm.Schedule(count, 0.5f, 0.5f, 0);
  engine::Time::SetTimeScale(0.f);
  EXPECT_TRUE(Run(10, 0.25f, calls).empty());
  engine::Time::SetTimeScale(1.f);
  // Frame numbers restart with each Run: the 0.5 s delay is still whole here and ends in the
  // second frame.
  EXPECT_EQ(Run(2, 0.25f, calls), (std::vector<int>{2}));
}

TEST_F(TimeMangerTest, IdsAreConsecutiveFromOne) {
  EXPECT_EQ(tm.Schedule(count, 1.f, 0.f, 1), 1);
  EXPECT_EQ(tm.Schedule(count, 1.f, 0.f, 1), 2);
  EXPECT_EQ(tm.Schedule(count, 1.f, 0.f, 1), 3);
}

TEST_F(TimeMangerTest, UnscheduleStopsCallsAndIgnoresUnknownIds) {
  const int id = tm.Schedule(count, 0.f, 0.f, 0);
  Run(2, 0.1f, calls);
  tm.Unschedule(id + 100);
  tm.Unschedule(id);
  EXPECT_TRUE(Run(3, 0.1f, calls).empty());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tm.Count(), 0u);
}

TEST_F(TimeMangerTest, UnscheduleOfATimerNotYetTakenInCancelsIt) {
  const int id = tm.Schedule(count, 0.f, 0.f, 0);
  tm.Unschedule(id);
  EXPECT_TRUE(Run(3, 0.1f, calls).empty());
}

TEST_F(TimeMangerTest, ACallbackThatUnschedulesItsOwnTimerIsNotCalledAgain) {
  int id = 0;
  // The lambda takes id by reference, since Schedule returns the number after the lambda has been
  // built.
  id = tm.Schedule([&] { ++calls; tm.Unschedule(id); }, 0.f, 0.f, 0);
  EXPECT_EQ(Run(4, 0.1f, calls), (std::vector<int>{1}));
}

TEST_F(TimeMangerTest, ATimerScheduledInACallbackStartsInTheNextUpdate) {
  int inner = 0;
  tm.Schedule([&] {
    ++calls;
    tm.Schedule([&] { ++inner; }, 0.f, 0.f, 0);
  }, 0.f, 0.f, 1);
  engine::Time::BeginFrame(0.1f);
  tm.Update();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inner, 0);
  tm.Update();
  EXPECT_EQ(inner, 1);
}

TEST_F(TimeMangerTest, AFailingCallbackLeavesUpdateAndIsDueAgainNextFrame) {
  int later = 0;
  bool fail = true;
  tm.Schedule(count, 0.f, 0.f, 1);  // finishes before the failing one is reached
  tm.Schedule([&] {
    if (fail) throw std::runtime_error("boom");
    ++calls;
  }, 10.f, 0.f, 1);
  // The exception keeps this timer from being reached in the first Update, so later stays 0 until
  // the second.
  tm.Schedule([&] { ++later; }, 0.f, 0.f, 0);
  engine::Time::BeginFrame(0.1f);
  EXPECT_THROW(tm.Update(), std::runtime_error);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(later, 0);
  fail = false;
  // The failed call was not used up: it comes again now despite its period of 10 s. The first
  // timer had its one call and must not run twice, so calls goes from 1 to 2, not 3.
  tm.Update();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(tm.Count(), 1u);  // the first two are dropped, the endless one stays
}

}  // namespace
