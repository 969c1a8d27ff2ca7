#pragma once
// One lazily created instance per manager class, held as a part of the engine state: it lives
// until the state is reset, and the next use after that makes a fresh one.
#include <memory>

#include "engine/core/EngineState.h"

namespace Orvex::Extends {

template <class T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The single T, created with T's default constructor on the first call (after a reset).
  // Main thread only: the first call must not race with another.
  static T& Ins() { return *engine::EngineState::Part<Holder>().instance; }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  struct Holder {
    std::unique_ptr<T> instance = std::make_unique<T>();
  };
};

}  // namespace Orvex::Extends
