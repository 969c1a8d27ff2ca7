// Test entry: starts a private X server for the window tests and points DISPLAY at it. A
// machine without Xvfb fails the run instead of skipping the window tests. Listing the tests
// (test discovery) needs no server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/desktop/XServer.h"

int main(int argc, char** argv) {
  // The software GL rasteriser draws on the test's own thread: its worker threads, still being
  // torn down at exit, can crash the leak checker's scan, and they cost more CPU than they save.
  setenv("LP_NUM_THREADS", "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  stepfight::desktop::XServer server;
  if (server.Display().empty()) {
    std::fprintf(stderr, "window tests: %s\n", server.Error().c_str());
    return 1;
  }
  server.Export();
  return RUN_ALL_TESTS();
}
