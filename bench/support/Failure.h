#pragma once
// A row that cannot measure what it is for (a level that does not finish, content that does not
// load) fails the whole program: the row is reported with the reason and the program exits
// with status 1, so that scripts/bench stops there instead of printing a figure of nothing.
#include <benchmark/benchmark.h>

#include <string>

namespace sfbench {

inline bool& AnyFailed() {
  static bool failed = false;
  return failed;
}

// Marks the row as failed; the caller leaves its loop.
inline void Fail(benchmark::State& state, const std::string& why) {
  AnyFailed() = true;
  state.SkipWithError(why.c_str());
}

// Runs the rows; 1 when any of them failed (or an argument was not understood).
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return AnyFailed() ? 1 : 0;
}

}  // namespace sfbench
