/*
 * Runs coroutines as routines that suspend on game-time waits and are resumed by the scheduler.
 * Start takes over a frame and runs it to its first wait; a wait's await_suspend records in the
 * RoutineState what to wait for and which frame to continue. RunDue and RunEndOfFrame scan the
 * list, resume what is due and compact it at the end. Nested routines share one state, so a chain
 * of them is a single entry. Since routine code can call back into the scheduler, a frame that is
 * still executing is only marked as stopped and destroyed later.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

using detail::RoutineState;

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.state) p.state->current = p.continuation;
    return p.continuation;
  }
  // The no-op handle makes resume() return to RoutineScheduler::Resume, which sees done and
  // destroys the frame.
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

// Final suspend still follows this call, so a failing outermost frame also gets done set and is
// finished by Resume.
void Routine::promise_type::unhandled_exception() {
  exception = std::current_exception();
  // The outermost frame records it for the scheduler; an inner one hands it to its awaiter.
  if (!continuation && state && !state->failure) state->failure = exception;
}

namespace {
std::string Describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string RoutineName(const RoutineState& s) {
  std::string text = s.name.empty() ? "Routine" : "Routine \"" + s.name + "\"";
  if (Component* owner = s.owner.Get()) {
    text += " of " + std::string(*owner->TypeName() ? owner->TypeName() : "component") + " on \"" +
            owner->GetNode().Path() + "\"";
  } else if (s.hasOwner) {
    text += " of a destroyed component";
  }
  return text;
}
}  // namespace

// Makes the child run as part of the parent's routine: it shares the state, and returning its
// handle starts it at once, without going through the scheduler.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  RoutineState* state = parent.promise().state;
  child.promise().continuation = parent;
  child.promise().state = state;
  if (state) state->current = child;
  return child;
}

namespace {
RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }

void SetWait(Routine::Handle h, RoutineState::Wait wait) {
  RoutineState& s = StateOf(h);
  s.wait = wait;
  s.current = h;
  // Timed and next-frame waits need a later frame than this one: a wait set in frame 10 is due in
  // frame 11 at the earliest, even for 0 seconds.
  s.waitFrame = Time::FrameCount();
}
}  // namespace

void RoutineHandle::await_suspend(Routine::Handle h) {
  // The condition keeps its own hold on the watched state, which may leave the scheduler's list
  // before this check runs.
  auto watched = state_;
  SetWait(h, RoutineState::Wait::Until);
  StateOf(h).until = [watched] { return watched->done || watched->stopped; };
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  SetWait(h, RoutineState::Wait::Seconds);
  StateOf(h).resumeAt = Time::TimeSinceStart() + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  SetWait(h, RoutineState::Wait::RealSeconds);
  StateOf(h).resumeAt = Time::UnscaledTime() + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const { SetWait(h, RoutineState::Wait::NextFrame); }

void EndOfFrame::await_suspend(Routine::Handle h) const { SetWait(h, RoutineState::Wait::EndOfFrame); }

void WaitUntil::await_suspend(Routine::Handle h) {
  SetWait(h, RoutineState::Wait::Until);
  StateOf(h).until = std::move(predicate);
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner, std::string name) {
  if (!routine.Valid()) return {};
  if (owner && !name.empty()) Stop(owner, name);
  auto state = std::allocate_shared<RoutineState>(PoolAllocator<RoutineState>{});
  Routine::Handle h = routine.Release();
  h.promise().state = state.get();
  state->root = h;
  state->current = h;
  state->owner = Ref<Component>(owner);
  state->hasOwner = owner != nullptr;
  state->name = std::move(name);
  // Ids start at 1, so an empty handle, whose Id is 0, matches no routine in Stop.
  state->id = nextId_++;
  routines_.push_back(state);
  if (owner) {
    // The owner's list drops its ended routines as it grows.
    auto& mine = owner->routines_;
    if (mine.size() >= 8 && mine.size() == mine.capacity()) std::erase_if(mine, [](const auto& r) { return r->done || r->stopped; });
    mine.push_back(state);
  }
  Resume(*state);
  return RoutineHandle(state);
}

void RoutineScheduler::Resume(RoutineState& state) {
  if (state.done || state.stopped) return;
  state.wait = RoutineState::Wait::None;
  // Marks the frame as executing, so a stop from inside it only sets stopped. Destroying a
  // coroutine that isn't suspended is undefined, so the Finish below does it afterwards.
  state.running = true;
  ++depth_;
  state.current.resume();
  --depth_;
  state.running = false;
  if (state.failure) log::Error(RoutineName(state) + " failed: " + Describe(state.failure));
  if (state.done || state.stopped) Finish(state);
}

// For a wait condition that threw: the coroutine is suspended and doesn't see the exception, so
// the routine is stopped here and the failure kept for whoever awaits its handle.
void RoutineScheduler::Fail(RoutineState& state, std::exception_ptr failure) {
  state.failure = std::move(failure);
  log::Error(RoutineName(state) + " failed: " + Describe(state.failure));
  state.stopped = true;
  Finish(state);
}

void RoutineScheduler::Finish(RoutineState& state) {
  if (state.running) return;  // ends once it suspends
  ended_ = true;
  if (state.root) {
    // Emptied before the destroy, so a frame destructor that leads back here finds no root to
    // destroy twice. Destroying the root also frees nested routines, as each Awaiter destroys its
    // child.
    auto root = std::exchange(state.root, {});
    state.current = {};
    root.destroy();
  }
  state.until = nullptr;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  for (auto& r : routines_) {
    if (r->id == handle.Id() && !r->done) {
      r->stopped = true;
      Finish(*r);
    }
  }
}

void RoutineScheduler::Stop(const Component* owner, const std::string& name) {
  if (!owner) return;
  const auto& mine = owner->routines_;
  // Indexed, each entry held while it finishes: finishing a routine may start or stop others.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const std::shared_ptr<RoutineState> r = mine[i];
    if (r->hasOwner && r->owner.Get() == owner && r->name == name && !r->done && !r->stopped) {
      r->stopped = true;
      Finish(*r);
    }
  }
}

void RoutineScheduler::StopAll(const Component* owner) {
  if (!owner || owner->routines_.empty()) return;
  // Taken out first, so frame destructors that start or stop routines of this owner work on
  // another list than the one walked.
  auto list = std::move(const_cast<Component*>(owner)->routines_);
  const_cast<Component*>(owner)->routines_.clear();
  for (auto& r : list) {
    if (r->hasOwner && r->owner.Get() == owner && !r->done && !r->stopped) {
      r->stopped = true;
      Finish(*r);
    }
  }
}

void RoutineScheduler::StopAll() {
  // Destroying a frame may run destructors that stop other routines; index, don't iterate.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    auto r = routines_[i];
    if (!r->done && !r->stopped) {
      r->stopped = true;
      Finish(*r);
    }
  }
  if (depth_ == 0) routines_.clear();
}

void RoutineScheduler::RunDue() {
  const std::int64_t frame = Time::FrameCount();
  const std::size_t count = routines_.size();
  // Routines started during the pass have already run to their first wait and are left for the
  // next pass. The second bound covers a list cleared meanwhile.
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    // Looked at in place; held (a hook may drop the list) only by the routines acted on.
    const RoutineState& peek = *routines_[i];
    if (peek.done || peek.stopped) continue;
    if (peek.hasOwner && !peek.owner) {  // owner destroyed
      auto r = routines_[i];
      r->stopped = true;
      Finish(*r);
      continue;
    }
    bool due = false;
    switch (peek.wait) {
      case RoutineState::Wait::NextFrame: due = frame > peek.waitFrame; break;
      case RoutineState::Wait::Seconds: due = frame > peek.waitFrame && Time::TimeSinceStart() >= peek.resumeAt; break;
      case RoutineState::Wait::RealSeconds: due = frame > peek.waitFrame && Time::UnscaledTime() >= peek.resumeAt; break;
      case RoutineState::Wait::Until: {
        auto r = routines_[i];
        try {
          due = r->until && r->until();
        } catch (...) {
          Fail(*r, std::current_exception());  // a throwing condition ends its routine
          continue;
        }
        if (due) Resume(*r);
        continue;
      }
      case RoutineState::Wait::EndOfFrame:
      case RoutineState::Wait::None: break;
    }
    if (due) {
      auto r = routines_[i];
      Resume(*r);
    }
  }
  Compact();
}

void RoutineScheduler::RunEndOfFrame() {
  const std::size_t count = routines_.size();
  // A routine that waits for the end of the frame again is already behind the index, so it resumes
  // in the next pass and can't keep this one going.
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    const RoutineState& peek = *routines_[i];
    if (peek.done || peek.stopped || peek.wait != RoutineState::Wait::EndOfFrame) continue;
    auto r = routines_[i];
    if (r->hasOwner && !r->owner) {
      r->stopped = true;
      Finish(*r);
      continue;
    }
    Resume(*r);
  }
  Compact();
}

void RoutineScheduler::Compact() {
  // While a routine is executing, an outer pass may be indexing the list, and erasing would shift
  // the entries under it.
  if (depth_ > 0 || !ended_) return;
  ended_ = false;
  const auto ended = [](const auto& r) { return (r->done || r->stopped) && !r->running; };
  std::erase_if(routines_, ended);
}

std::size_t RoutineScheduler::Count() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->done && !r->stopped; }));
}

}  // namespace engine
