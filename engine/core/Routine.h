#pragma once
// Routines: multi-frame behaviours written as C++20 coroutines that wait in game time,
// for the next frame, for the end of the frame, for a condition, or for another routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class Routine;

namespace detail {

// One running routine: its frames, what it waits for, and who owns it.
struct RoutineState {
  enum class Wait { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until };
  Wait wait = Wait::None;
  double resumeAt = 0.0;
  std::int64_t waitFrame = 0;
  std::function<bool()> until;
  std::coroutine_handle<> current;  // innermost suspended frame
  std::coroutine_handle<> root;     // outermost frame, destroyed when the routine ends
  Ref<Component> owner;
  bool hasOwner = false;
  std::string name;
  std::uint64_t id = 0;
  bool done = false;
  bool stopped = false;
  bool running = false;
  std::exception_ptr failure;  // what ended the routine, when a throw did
};

// The routines of one owner (Component's own list), on pooled memory like the states.
using OwnedRoutines = std::vector<std::shared_ptr<RoutineState>, PoolAllocator<std::shared_ptr<RoutineState>>>;

}  // namespace detail

// The return type of every routine body. Owns its coroutine until started or awaited.
class Routine {
 public:
  // Error policy: an exception a routine body lets out ends that routine. Awaited by another
  // routine, it is thrown again at the awaiting co_await; uncaught at the outermost frame, it is
  // logged as an error naming the routine and its owner, and the frame goes on.
  struct promise_type {
    std::coroutine_handle<> continuation;
    detail::RoutineState* state = nullptr;
    std::exception_ptr exception;

    // Frames come from the block pool: routines are started and ended all the time.
    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { BlockPool::Release(frame, size); }

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it inside the awaiting one and resumes when it ends.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() {
      if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
    }
    ~Awaiter() {
      if (child) child.destroy();
    }
  };
  Awaiter operator co_await() && { return Awaiter{Release()}; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// A started routine, as seen from outside: it can be asked whether it still runs.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
  bool Running() const { return state_ && !state_->done && !state_->stopped; }
  // Ended by an exception (which was logged).
  bool Failed() const { return state_ && state_->failure; }
  std::uint64_t Id() const { return state_ ? state_->id : 0; }

  // Awaiting a handle waits until that routine has ended; if a throw ended it, the same
  // exception is thrown at the awaiting co_await.
  bool await_ready() const noexcept { return !Running(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const {
    if (state_ && state_->failure) std::rethrow_exception(state_->failure);
  }

 private:
  std::shared_ptr<detail::RoutineState> state_;
};

// Waits `seconds` of scaled game time (never resumes while the time scale is 0).
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits `seconds` of unscaled time.
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes in the next frame's routine phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes after this frame has been drawn, before deferred destroys.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes once `predicate` holds (checked once per frame in the routine phase).
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Runs routines; one per scene. Started routines run at once up to their first wait.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // `owner` may be null for a free routine. A named start stops the owner's running routine of that name.
  RoutineHandle Start(Routine routine, Component* owner, std::string name = {});
  void Stop(const RoutineHandle& handle);
  void Stop(const Component* owner, const std::string& name);
  void StopAll(const Component* owner);
  void StopAll();

  // Frame phases.
  void RunDue();
  void RunEndOfFrame();

  std::size_t Count() const;

 private:
  void Resume(detail::RoutineState& state);
  void Fail(detail::RoutineState& state, std::exception_ptr failure);
  void Finish(detail::RoutineState& state);
  void Compact();

  // Every routine; each owner also lists its own (Component::routines_), so that stopping an
  // owner's routines walks only those.
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
  std::uint64_t nextId_ = 1;
  int depth_ = 0;
  bool ended_ = false;  // a routine has finished since the list was last compacted
};

}  // namespace engine
