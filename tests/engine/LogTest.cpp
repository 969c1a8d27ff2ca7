/*
 * Checks that a Capture sees the level and exact text of messages logged during its life, also
 * from other threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"

using engine::log::Capture;
using engine::log::Level;

TEST(Log, CaptureSeesLevelsAndExactTexts) {
  Capture capture;
  engine::log::Info("hello");
  engine::log::Warning("careful");
  std::thread([] { engine::log::Error("from a worker"); }).join();
  EXPECT_TRUE(capture.Has(Level::Info, "hello"));
  EXPECT_TRUE(capture.Has(Level::Warning, "careful"));
  EXPECT_TRUE(capture.Has(Level::Error, "from a worker"));
  EXPECT_FALSE(capture.Has(Level::Error, "hello"));
  EXPECT_EQ(capture.Count(Level::Error), 1u);
}

TEST(Log, CaptureEndsWithItsScope) {
  Capture outer;
  { Capture inner; }
  // The inner capture has ended, and its end must not cut off the outer one.
  engine::log::Info("after");
  EXPECT_TRUE(outer.Contains("aft"));
}
