#pragma once
// The one owner of the engine's process-wide state: time, input, the current scene and the
// scene manager's request, the event system, canvases and cameras, animators, tweens, the
// bridge, device facts, audio records, resources, HTTP and the preference store. Each
// subsystem keeps its own state type as a part of this object and reaches it through its
// static accessors; tests put everything back to its start state with one Reset().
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
// T's slot once its part has been asked for, readable without a guard.
template <class T>
inline constinit std::atomic<std::size_t> knownStatePartSlot{kNoStatePartSlot};
}  // namespace detail

class EngineState {
 public:
  static constexpr std::size_t kMaxParts = 64;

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

  // Destroys every part, newest first, and closes the preference store, so that the next use
  // of each starts afresh. Never call it during a frame. Kept across resets, because they
  // describe the program rather than a run: registered component types, the hook kinds
  // recorded per type, and the log with its sinks.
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
