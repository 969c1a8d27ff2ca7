// Throughput of the network message dispatcher: a worker thread queues a batch of messages
// (as a socket's decoder does), then the main thread delivers the batch in one dispatch tick.
//   BM_Dispatch/<batch>  items_per_second = messages moved from the worker to a handler on the
//                        main thread; counter dispatch_vs_handoff = time per message over that of
//                        a bare hand-off measured in the same run (the same worker, a mutex-guarded
//                        deque and a direct std::function call, with no keyed dispatch or logging).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "framework/Extends/DelegateCallBack.h"
#include "framework/Net/HandlerDispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using Orvex::Extends::DelegateCallBack;
using Orvex::Net::HandlerDispatcher;

// A worker thread that runs one job each time Run() is called; Run() waits for it to finish.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    job_ = nullptr;
    start_.release();
    thread_.join();
  }
  void Run(std::function<void()> job) {
    job_ = std::move(job);
    start_.release();
    done_.acquire();
  }

 private:
  void Loop() {
    for (;;) {
      start_.acquire();
      if (!job_) return;
      job_();
      done_.release();
    }
  }
  std::function<void()> job_;
  std::binary_semaphore start_{0}, done_{0};
  std::thread thread_;
};

constexpr std::int32_t kMsgId = 1;

// One batch through the dispatcher: queued on the worker, delivered in one Update.
void DispatchBatch(Worker& worker, int batch) {
  worker.Run([batch] {
    for (int i = 0; i < batch; ++i) HandlerDispatcher::Ince().SafeAddHandler(kMsgId, std::any(i));
  });
  HandlerDispatcher::Ince().Update();
}

// The same batch through a bare locked queue and a direct call.
struct Handoff {
  std::mutex mutex;
  std::deque<std::pair<std::int32_t, std::any>> queue;
  std::function<void(std::any)> handler;

  void Batch(Worker& worker, int batch) {
    worker.Run([this, batch] {
      for (int i = 0; i < batch; ++i) {
        std::lock_guard lock(mutex);
        queue.emplace_back(kMsgId, std::any(i));
      }
    });
    for (;;) {
      std::pair<std::int32_t, std::any> item;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) break;
        item = std::move(queue.front());
        queue.pop_front();
      }
      handler(std::move(item.second));
    }
  }
};

// Nanoseconds per message of `batchFn`, the best of a few rounds.
template <class F>
double NsPerMessage(F&& batchFn, int batch) {
  constexpr int kBatches = 50;
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int b = 0; b < kBatches; ++b) batchFn();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / (kBatches * batch));
  }
  return best;
}

void BM_Dispatch(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  const int batch = static_cast<int>(state.range(0));
  long long sink = 0;
  DelegateCallBack<std::any> handler([&sink](std::any proto) { sink += std::any_cast<int>(proto); });
  HandlerDispatcher::Ince().On<std::any>(kMsgId, handler);
  Worker worker;

  for (auto _ : state) {
    DispatchBatch(worker, batch);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * batch);

  Handoff handoff;
  handoff.handler = [&sink](std::any proto) { sink += std::any_cast<int>(proto); };
  const double dispatch = NsPerMessage([&] { DispatchBatch(worker, batch); }, batch);
  const double bare = NsPerMessage([&] { handoff.Batch(worker, batch); }, batch);
  benchmark::DoNotOptimize(sink);
  state.counters["dispatch_ns"] = dispatch;
  state.counters["handoff_ns"] = bare;
  state.counters["dispatch_vs_handoff"] = dispatch / bare;

  HandlerDispatcher::Ince().Off(kMsgId, handler);
}
BENCHMARK(BM_Dispatch)->Arg(1)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
