// The frame figures: quantiles of the frame lengths, and the JSON line `--stats` prints.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/FrameStats.h"

namespace {

TEST(FrameStats, QuantilesInterpolateBetweenNeighbours) {
  struct Case {
    std::vector<double> values;
    double q, expected;
  };
  const Case cases[] = {
      {{}, 0.5, 0.0},
      {{7.0}, 0.99, 7.0},
      {{4.0, 1.0, 3.0, 2.0}, 0.0, 1.0},
      {{4.0, 1.0, 3.0, 2.0}, 1.0, 4.0},
      {{4.0, 1.0, 3.0, 2.0}, 0.5, 2.5},
      {{10.0, 20.0}, 0.9, 19.0},
      {{1.0, 2.0}, 7.0, 2.0},  // beyond 1: the largest
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(stepfight::Quantile(c.values, c.q), c.expected) << c.q;
}

TEST(FrameStats, TheLineHoldsFramesFpsFromWallTimePercentilesDrawCallsAndTheFirstFrame) {
  stepfight::FrameStats stats;
  EXPECT_EQ(nlohmann::json::parse(stats.JsonLine("window"))["frames"], 0);
  for (int i = 0; i < 5; ++i) {
    stats.Tick(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  const nlohmann::json j = nlohmann::json::parse(stats.JsonLine("window"));
  EXPECT_EQ(j["event"], "stats");
  EXPECT_EQ(j["mode"], "window");
  EXPECT_EQ(j["frames"], 5);
  EXPECT_EQ(j["drawCallsPerFrame"], 3.0);
  // Four frames after the first, each at least the 4 ms slept: fps is at most 250, counted on
  // the wall clock (a sleep takes no processor time).
  EXPECT_GT(j["fps"].get<double>(), 0.0);
  EXPECT_LE(j["fps"].get<double>(), 250.0);
  EXPECT_GE(j["frameMs"]["p50"].get<double>(), 4.0);
  EXPECT_LE(j["frameMs"]["p50"].get<double>(), j["frameMs"]["max"].get<double>());
  EXPECT_GT(j["firstFrameSeconds"].get<double>(), 0.0);
  EXPECT_LT(j["firstFrameSeconds"].get<double>(), stepfight::SecondsSinceProcessStart());
}

}  // namespace
