#pragma once
// The frame loop. Owns the scene; front ends call Step once per frame, tests call it by hand.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Scene& GetScene() { return *scene_; }

  // One frame of `dt` unscaled seconds, in the engine's fixed order.
  void Step(float dt);
  // Steps `frames` frames of `dt` each.
  void Run(int frames, float dt);

  // Hooks a front end or subsystem adds to the frame.
  using Hook = std::function<void()>;
  void OnFrameStart(Hook hook) { frameStart_.push_back(std::move(hook)); }   // after input, before Start
  void OnPhysicsStep(Hook hook) { physics_.push_back(std::move(hook)); }     // after each fixed step and its physics
  void OnRender(Hook hook) { render_.push_back(std::move(hook)); }           // after LateUpdate

  void Pause(bool paused);
  void Quit();

 private:
  std::unique_ptr<Scene> scene_;
  std::vector<Hook> frameStart_, physics_, render_;
  float fixedAccumulator_ = 0.f;
};

}  // namespace engine
