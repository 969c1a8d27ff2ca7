// Test entry: starts a private X server for the window tests and points DISPLAY at it. A
// machine without Xvfb fails the run instead of skipping the window tests. Listing the tests
// (test discovery) needs no server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/desktop/XServer.h"

// LeakSanitizer's exit-time tracer still crashes in some of these processes (SIGSEGV inside the
// tracer, after every test passed) while the GL driver's and SDL's threads are stopped. The
// window tests keep AddressSanitizer and UndefinedBehaviorSanitizer but skip the leak check; the
// game code they drive is leak-checked by the headless suites.
extern "C" int __lsan_is_turned_off() { return 1; }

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
