// Throughput of the network message dispatcher: a worker thread queues a batch of messages
// (as a socket's decoder does), then the main thread delivers the batch in one dispatch tick.
//   BM_Dispatch/<batch>  items_per_second = messages moved from the worker to a handler on the
//                        main thread; the messages alternate between two ids with a handler each
//                        (as replies of different kinds arrive); counter dispatch_vs_handoff = time
//                        per message over that of a bare hand-off measured in the same run (the
//                        same worker, a mutex-guarded deque and the handler found in a hash map
//                        by id, with no logging).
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
#include <unordered_map>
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

constexpr std::int32_t kMsgIds[2] = {1, 2};
// The id of the next message sent: the two ids in turn, across batches too (a batch of one
// alternates from batch to batch). Used on the worker thread only.
unsigned gSent = 0;
std::int32_t NextId() { return kMsgIds[gSent++ & 1u]; }

// One batch through the dispatcher: queued on the worker, delivered in one Update.
void DispatchBatch(Worker& worker, int batch) {
  worker.Run([batch] {
    for (int i = 0; i < batch; ++i) HandlerDispatcher::Ince().SafeAddHandler(NextId(), std::any(i));
  });
  HandlerDispatcher::Ince().Update();
}

// The same batch through a bare locked queue and a hash-map lookup of the handler by id.
struct Handoff {
  std::mutex mutex;
  std::deque<std::pair<std::int32_t, std::any>> queue;
  std::unordered_map<std::int32_t, std::function<void(std::any)>> handlers;

  void Batch(Worker& worker, int batch) {
    worker.Run([this, batch] {
      for (int i = 0; i < batch; ++i) {
        std::lock_guard lock(mutex);
        queue.emplace_back(NextId(), std::any(i));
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
      handlers.at(item.first)(std::move(item.second));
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
  DelegateCallBack<std::any> first([&sink](std::any proto) { sink += std::any_cast<int>(proto); });
  DelegateCallBack<std::any> second([&sink](std::any proto) { sink -= std::any_cast<int>(proto); });
  HandlerDispatcher::Ince().On<std::any>(kMsgIds[0], first);
  HandlerDispatcher::Ince().On<std::any>(kMsgIds[1], second);
  Worker worker;

  for (auto _ : state) {
    DispatchBatch(worker, batch);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * batch);

  Handoff handoff;
  handoff.handlers[kMsgIds[0]] = [&sink](std::any proto) { sink += std::any_cast<int>(proto); };
  handoff.handlers[kMsgIds[1]] = [&sink](std::any proto) { sink -= std::any_cast<int>(proto); };
  const double dispatch = NsPerMessage([&] { DispatchBatch(worker, batch); }, batch);
  const double bare = NsPerMessage([&] { handoff.Batch(worker, batch); }, batch);
  benchmark::DoNotOptimize(sink);
  state.counters["dispatch_ns"] = dispatch;
  state.counters["handoff_ns"] = bare;
  state.counters["dispatch_vs_handoff"] = dispatch / bare;

  HandlerDispatcher::Ince().Off(kMsgIds[0], first);
  HandlerDispatcher::Ince().Off(kMsgIds[1], second);
}
BENCHMARK(BM_Dispatch)->Arg(1)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
