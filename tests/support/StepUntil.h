#pragma once
// Stepping frames until work on another thread (a socket, a file read, a server's answer) has
// arrived.
#include <chrono>
#include <functional>

namespace engine {
class App;
}

namespace sftest {

// Steps `app` in frames of `dt` until `done` holds, napping `nap` after each frame so that the
// other threads get the processor; gives up after `limit` of wall time (a bound for a hung test,
// generous on a loaded machine). Returns whether `done` held.
bool StepUntil(engine::App& app, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20), float dt = 0.016f,
               std::chrono::microseconds nap = std::chrono::milliseconds(1));

}  // namespace sftest
