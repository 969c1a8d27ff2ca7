/*
 * Alternates frames and naps until a condition holds, testing it before the deadline, so one that
 * already holds returns true without a step.
 */
#include "tests/support/StepUntil.h"

#include <thread>

#include "engine/core/App.h"

namespace sftest {

bool StepUntil(engine::App& app, const std::function<bool()>& done, std::chrono::milliseconds limit, float dt,
               std::chrono::microseconds nap) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app.Step(dt);
    std::this_thread::sleep_for(nap);
  }
  return true;
}

}  // namespace sftest
