#pragma once
// The one owner of the process's mutable state, every layer's: the engine's time, input, the
// current scene and the scene manager's request, the event system, canvases and cameras,
// renderer lists and settings, animators, tweens, the bridge, device facts and partner
// clients, audio records, resources, HTTP and the preference store; above the engine, the
// game's data manager and current configuration, the framework's managers and the SDK's host
// and services. Each keeps its own state type as a part of this object (any default-
// constructible type, given a slot on first use, so that a layer adds parts without the
// engine knowing it) and reaches it through its own static accessors; Reset() puts all of it
// back to its start state at once. What Reset keeps describes the program, not a run, and is
// filled once at start-up: registered component and state-behaviour types, the hook kinds
// recorded per type, each folder's "registered" guard, and the log with its sinks.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace engine {

namespace detail {
std::size_t NewStatePartSlot();
template <class T>
std::size_t StatePartSlot() {
  static const std::size_t slot = NewStatePartSlot();
  return slot;
}
inline constexpr std::size_t kNoStatePartSlot = ~std::size_t{0};
template <class Owner, class V>
struct StateValue {
  V value{};
};
// T's slot once its part has been asked for, readable without a guard.
template <class T>
inline constinit std::atomic<std::size_t> knownStatePartSlot{kNoStatePartSlot};
}  // namespace detail

class EngineState {
 public:
  static constexpr std::size_t kMaxParts = 128;

  static EngineState& Get() {
    if (EngineState* s = instance_.load(std::memory_order_acquire)) return *s;
    return Create();
  }

  // The part of type T (default-constructed on first use, again after a Reset). Thread-safe.
  template <class T>
  static T& Part() {
    const std::size_t slot = detail::knownStatePartSlot<T>.load(std::memory_order_relaxed);
    if (slot != detail::kNoStatePartSlot) {
      if (EngineState* s = instance_.load(std::memory_order_acquire)) {
        if (void* p = s->parts_[slot].load(std::memory_order_acquire)) return *static_cast<T*>(p);
      }
    }
    return MakePart<T>();
  }

  // One value of type V kept for `Owner` (a class's process-wide value, such as the instance
  // it currently serves): a part of its own, V's default value after a reset.
  template <class Owner, class V>
  static V& Value() {
    return Part<detail::StateValue<Owner, V>>().value;
  }

  // Destroys every part, newest first, after closing the preference store, so that the next
  // use of each starts afresh. Never call it during a frame. Kept across resets: the start-up
  // registries named above.
  static void Reset();

 private:
  EngineState() = default;
  [[gnu::noinline]] static EngineState& Create();
  // The first use of a part (or of its slot), kept out of line so that the accessors stay small.
  template <class T>
  [[gnu::noinline, gnu::cold]] static T& MakePart() {
    EngineState& s = Get();
    const std::size_t slot = detail::StatePartSlot<T>();
    detail::knownStatePartSlot<T>.store(slot, std::memory_order_relaxed);
    return *static_cast<T*>(s.Make(slot, [] { return static_cast<void*>(new T()); },
                                   [](void* p) { delete static_cast<T*>(p); }));
  }
  void* Make(std::size_t slot, void* (*make)(), void (*drop)(void*));

  std::array<std::atomic<void*>, kMaxParts> parts_{};
  std::array<void (*)(void*), kMaxParts> drops_{};
  std::vector<std::size_t> order_;  // slots in the order their parts were made
  std::recursive_mutex mutex_;
  static inline constinit std::atomic<EngineState*> instance_{nullptr};
};

}  // namespace engine
