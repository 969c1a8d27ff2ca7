// Cost of keyed event dispatch and of frame timers, each against a plain baseline measured in
// the same run:
//   BM_Send/<n>          Send<int> to n handlers; counter send_vs_direct = Send time / time of
//                        calling the same n std::functions directly.
//   BM_TimerUpdate/<due> one Update over 10 000 live timers, none due (0) or all due (1);
//                        counters ns_per_timer, and for due timers update_vs_direct = Update
//                        time / time of calling the 10 000 callbacks directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/core/Time.h"
#include "framework/Extends/EventDispatcher.h"
#include "framework/Manager/TimeManger.h"

namespace {

using Clock = std::chrono::steady_clock;
using Orvex::Extends::DelegateCallBack;
using Orvex::Extends::EventDispatcher;
using Orvex::Manager::TimeManger;

// Nanoseconds per call of `fn`, the best of a few rounds (less noise than the mean).
template <class F>
double NsPerCall(F&& fn, int calls) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) fn();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  return best;
}

std::vector<std::function<void(int)>> MakeHandlers(int n, long long& sink) {
  std::vector<std::function<void(int)>> handlers;
  for (int i = 0; i < n; ++i) handlers.emplace_back([&sink, i](int v) { sink += v + i; });
  return handlers;
}

void BM_Send(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long long sink = 0;
  const auto handlers = MakeHandlers(n, sink);
  EventDispatcher<int> dispatcher;
  for (const auto& h : handlers) dispatcher.On(7, DelegateCallBack<int>(h));

  int arg = 1;
  for (auto _ : state) {
    dispatcher.Send<int>(7, arg);
    benchmark::DoNotOptimize(sink);
  }

  constexpr int kCalls = 200000;
  const double send = NsPerCall([&] { dispatcher.Send<int>(7, arg); benchmark::DoNotOptimize(sink); }, kCalls);
  const double direct = NsPerCall([&] {
    for (const auto& h : handlers) h(arg);
    benchmark::DoNotOptimize(sink);
  }, kCalls);
  state.counters["send_ns"] = send;
  state.counters["direct_ns"] = direct;
  state.counters["send_vs_direct"] = send / direct;
}
BENCHMARK(BM_Send)->Arg(1)->Arg(8);

void BM_TimerUpdate(benchmark::State& state) {
  constexpr int kTimers = 10000;
  const bool due = state.range(0) != 0;
  engine::EngineState::Reset();
  engine::Time::BeginFrame(1.f / 60.f);

  long long sink = 0;
  std::vector<std::function<void()>> callbacks;
  for (int i = 0; i < kTimers; ++i) callbacks.emplace_back([&sink, i] { sink += i; });
  TimeManger timers;
  // Due timers have period 0 (called every Update); idle ones wait far longer than the run.
  for (const auto& cb : callbacks) timers.Schedule(cb, due ? 0.f : 1e9f, 0.f, 0);
  timers.Update();  // takes them in (and makes each idle timer's first call)

  for (auto _ : state) {
    timers.Update();
    benchmark::DoNotOptimize(sink);
  }

  constexpr int kCalls = 200;
  const double update = NsPerCall([&] { timers.Update(); benchmark::DoNotOptimize(sink); }, kCalls);
  state.counters["ns_per_timer"] = update / kTimers;
  if (due) {
    const double direct = NsPerCall([&] {
      for (const auto& cb : callbacks) cb();
      benchmark::DoNotOptimize(sink);
    }, kCalls);
    state.counters["update_vs_direct"] = update / direct;
  }
}
BENCHMARK(BM_TimerUpdate)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
