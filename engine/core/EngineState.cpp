#include "engine/core/EngineState.h"

#include <cstdlib>

#include "engine/store/Prefs.h"

namespace engine {

std::size_t detail::NewStatePartSlot() {
  static std::atomic<std::size_t> next{0};
  const std::size_t slot = next++;
  if (slot >= EngineState::kMaxParts) std::abort();  // raise kMaxParts
  return slot;
}

EngineState& EngineState::Create() {
  // Never destroyed: parts stay usable from other objects' destructors at exit.
  static EngineState* const state = new EngineState();
  instance_.store(state, std::memory_order_release);
  return *state;
}

void* EngineState::Make(std::size_t slot, void* (*make)(), void (*drop)(void*)) {
  std::lock_guard lock(mutex_);
  if (void* p = parts_[slot].load(std::memory_order_acquire)) return p;
  void* p = make();  // may itself reach other parts (the mutex is recursive)
  drops_[slot] = drop;
  order_.push_back(slot);
  parts_[slot].store(p, std::memory_order_release);
  return p;
}

void EngineState::Reset() {
  Prefs::Close();
  EngineState& s = Get();
  std::lock_guard lock(s.mutex_);
  // Destructors may reach parts again: those come back fresh and are kept.
  std::vector<std::size_t> order;
  order.swap(s.order_);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    void* p = s.parts_[*it].exchange(nullptr, std::memory_order_acq_rel);
    if (p) s.drops_[*it](p);
  }
}

}  // namespace engine
