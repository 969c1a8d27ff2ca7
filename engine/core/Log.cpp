#include "engine/core/Log.h"

#include <pthread.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace engine::log {
namespace {

// How long the writer lets lines gather after the first one wakes it.
constexpr auto kGather = std::chrono::milliseconds(5);

struct Hub {
  std::mutex mutex;  // captures, the queue and the writer's state
  std::vector<std::shared_ptr<std::vector<Line>>> captures;
  bool consoleEnabled = true;
  std::vector<Line> queue;
  std::size_t dropped = 0;       // since the writer last reported
  std::size_t droppedTotal = 0;
  std::uint64_t queued = 0, written = 0;
  bool started = false;  // the writer thread was started (in this process)
  bool running = false;  // ... and takes lines; otherwise lines are written by their caller
  bool stop = false, idle = false, flushWanted = false;
  std::condition_variable wake, drained;
  std::thread* writer = nullptr;  // never deleted: a forked child keeps its parent's copy unused

  std::mutex sinkMutex;  // whoever writes to the console holds it
  std::shared_ptr<spdlog::logger> console;

  Hub() {
    console = std::make_shared<spdlog::logger>("engine", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    console->set_pattern("[%l] %v");
  }
};

// Made once and never destroyed, so that lines logged while the process ends still work.
Hub& TheHub() {
  static Hub* hub = new Hub;
  return *hub;
}

void Emit(Hub& hub, Level level, std::string_view text) {
  switch (level) {
    case Level::Info: hub.console->info("{}", text); break;
    case Level::Warning: hub.console->warn("{}", text); break;
    case Level::Error: hub.console->error("{}", text); break;
  }
}

void WriterLoop(Hub& hub) {
  std::unique_lock lock(hub.mutex);
  std::vector<Line> batch;
  for (;;) {
    while (!hub.stop && !hub.flushWanted && hub.queue.empty()) {
      hub.idle = true;
      hub.wake.wait(lock);
    }
    hub.idle = false;
    if (!hub.stop && !hub.flushWanted) {
      // The lines of the next moments join this batch.
      hub.wake.wait_for(lock, kGather, [&] { return hub.stop || hub.flushWanted || hub.queue.size() >= kQueueLines / 2; });
    }
    hub.flushWanted = false;
    batch.swap(hub.queue);
    const std::size_t dropped = std::exchange(hub.dropped, 0);
    lock.unlock();
    {
      std::lock_guard sink(hub.sinkMutex);
      for (const Line& line : batch) Emit(hub, line.level, line.text);
      if (dropped > 0) {
        Emit(hub, Level::Warning,
             "log: " + std::to_string(dropped) + " lines dropped (the console took them slower than they came)");
      }
      hub.console->flush();
    }
    lock.lock();
    hub.written += batch.size();
    batch.clear();
    hub.drained.notify_all();
    if (hub.stop && hub.queue.empty()) {
      hub.running = false;
      hub.drained.notify_all();
      return;
    }
  }
}

// At exit: everything queued is written, then the writer ends and later lines are written
// by their callers.
void StopWriter() {
  Hub& hub = TheHub();
  std::thread* writer = nullptr;
  {
    std::lock_guard lock(hub.mutex);
    if (!hub.running) return;
    hub.stop = true;
    writer = hub.writer;
  }
  hub.wake.notify_one();
  if (writer != nullptr && writer->joinable()) writer->join();
}

// Fork: the child has no writer thread. The console is not in the middle of a line (the sink's
// lock is held across the fork), lines its parent still queued are its parent's to write, and
// the child starts a writer of its own with its first line.
void BeforeFork() {
  TheHub().sinkMutex.lock();
  TheHub().mutex.lock();
}
void AfterForkInParent() {
  TheHub().mutex.unlock();
  TheHub().sinkMutex.unlock();
}
void AfterForkInChild() {
  Hub& hub = TheHub();
  hub.queue.clear();
  hub.dropped = 0;
  hub.queued = hub.written = 0;
  hub.started = hub.running = hub.stop = hub.idle = hub.flushWanted = false;
  hub.writer = nullptr;
  hub.mutex.unlock();
  hub.sinkMutex.unlock();
}

std::terminate_handler previousTerminate = nullptr;

// An uncaught exception: the queued lines (the error that led here, most likely) come out
// before the report of the handler that was there before.
[[noreturn]] void FlushThenTerminate() {
  Hub& hub = TheHub();
  bool onWriter = false;
  {
    std::lock_guard lock(hub.mutex);
    onWriter = hub.writer != nullptr && hub.writer->get_id() == std::this_thread::get_id();
  }
  if (!onWriter) Flush();
  if (previousTerminate) previousTerminate();
  std::abort();
}

// Starts the writer, once per process. Called with the hub's mutex held.
void StartWriter(Hub& hub) {
  static const bool hooked = [] {
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    std::atexit(StopWriter);
    previousTerminate = std::set_terminate(FlushThenTerminate);
    return true;
  }();
  (void)hooked;
  hub.started = true;
  hub.running = true;
  hub.writer = new std::thread([&hub] { WriterLoop(hub); });
}

void Write(Level level, std::string_view text) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  for (auto& c : hub.captures) c->push_back({level, std::string(text)});
  if (!hub.consoleEnabled) return;
  if (!hub.started) StartWriter(hub);
  if (!hub.running) {
    // The process is ending: no writer any more.
    lock.unlock();
    std::lock_guard sink(hub.sinkMutex);
    Emit(hub, level, text);
    return;
  }
  if (hub.queue.size() >= (level == Level::Error ? kQueueLines + kErrorRoom : kQueueLines)) {
    ++hub.dropped;
    ++hub.droppedTotal;
    return;
  }
  hub.queue.push_back({level, std::string(text)});
  ++hub.queued;
  if (hub.idle) {
    hub.idle = false;
    hub.wake.notify_one();
  }
}

}  // namespace

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetConsoleEnabled(bool enabled) {
  std::lock_guard lock(TheHub().mutex);
  TheHub().consoleEnabled = enabled;
}

void Flush() {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  if (!hub.running) return;
  const std::uint64_t target = hub.queued;
  hub.flushWanted = true;
  hub.idle = false;
  hub.wake.notify_one();
  hub.drained.wait(lock, [&] { return hub.written >= target || !hub.running; });
}

std::size_t Dropped() {
  std::lock_guard lock(TheHub().mutex);
  return TheHub().droppedTotal;
}

struct Capture::Impl {
  std::shared_ptr<std::vector<Line>> lines = std::make_shared<std::vector<Line>>();
};

Capture::Capture() : impl_(std::make_shared<Impl>()) {
  std::lock_guard lock(TheHub().mutex);
  TheHub().captures.push_back(impl_->lines);
}

Capture::~Capture() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  // Shared pointers compare by address, so another capture that holds equal lines stays
  // registered.
  std::erase(hub.captures, impl_->lines);
}

std::vector<Line> Capture::Lines() const {
  std::lock_guard lock(TheHub().mutex);
  return *impl_->lines;
}

std::vector<std::string> Capture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : Lines()) out.push_back(l.text);
  return out;
}

bool Capture::Has(Level level, std::string_view text) const {
  // Lines() locks and unlocks the hub itself; calling it with the mutex already held would
  // deadlock, as std::mutex is not recursive.
  auto lines = Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.level == level && l.text == text; });
}

bool Capture::Contains(std::string_view fragment) const {
  auto lines = Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

std::size_t Capture::Count(Level level) const {
  auto lines = Lines();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.level == level; }));
}

void Capture::Clear() {
  std::lock_guard lock(TheHub().mutex);
  impl_->lines->clear();
}

}  // namespace engine::log
