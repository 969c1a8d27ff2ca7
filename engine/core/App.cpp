#include "engine/core/App.h"

#include <exception>
#include <string>

#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {
constexpr int kMaxFixedStepsPerFrame = 8;
}

App::App() : scene_(std::make_unique<Scene>()) {
  Scene::SetCurrent(scene_.get());
  HttpClient::Instance();  // the HTTP library's global start-up happens here, not in the first frame
  physics::PhysicsWorld::Instance();  // made here rather than by the first fixed step
}

App::~App() {
  scene_->Clear(false);
  if (Scene::Current() == scene_.get()) Scene::SetCurrent(nullptr);
}

namespace {
// Front-end hooks follow the same policy as component hooks: a throw is logged, the frame goes on.
void RunHooks(const std::vector<App::Hook>& hooks, const char* phase) {
  for (const auto& h : hooks) {
    try {
      h();
    } catch (const std::exception& e) {
      log::Error(std::string("Frame hook (") + phase + ") failed: " + e.what());
    } catch (...) {
      log::Error(std::string("Frame hook (") + phase + ") failed: unknown exception");
    }
  }
}
}  // namespace

void App::Step(float dt) {
  Scene::SetCurrent(scene_.get());
  {
    // Objects destroyed during the frame keep their memory until it ends.
    Scene::HoldGuard hold(*scene_);
    Time::BeginFrame(dt);
    Input::BeginFrame();
    Prefs::BeginFrame();  // other processes' store writes are looked for once in the frame
    Resources::Poll();  // background loads finished since last frame complete here
    HttpClient::Instance().Poll();  // finished web requests complete their awaiters
    JavaBridge::DeliverMessages();  // messages the Java side sent since last frame
    RunHooks(frameStart_, "frame start");
    scene_->RunStarts();

    fixedAccumulator_ += Time::DeltaTime();
    const float fixed = Time::FixedDeltaTime();
    int steps = 0;
    while (fixed > 0.f && fixedAccumulator_ >= fixed && steps < kMaxFixedStepsPerFrame) {
      scene_->RunFixedUpdate();
      physics::PhysicsWorld::Instance().Step(fixed);
      RunHooks(physics_, "physics");
      fixedAccumulator_ -= fixed;
      ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame && fixedAccumulator_ >= fixed) fixedAccumulator_ = 0.f;  // spiral guard

    scene_->RunUpdate();
    scene_->Routines().RunDue();
    AnimatorSystem::Tick(Time::DeltaTime());
    TweenSystem::Tick(Time::DeltaTime());
    scene_->RunLateUpdate();
    RunHooks(render_, "render");
    scene_->Routines().RunEndOfFrame();
    scene_->RunDeferredDestroys();
    SceneManager::ApplyPending(*scene_);
    Prefs::EndFrame();
  }
  scene_->ReleaseDestroyed();
}

void App::Run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

void App::Pause(bool paused) {
  Input::Feed({paused ? InputEvent::Kind::Pause : InputEvent::Kind::Resume});
  scene_->BroadcastPause(paused);
  // What was set is synced to disk (and the store's log emptied) before the phone may end a
  // paused process.
  if (paused) Prefs::FlushIfOpen();
}

void App::Quit() {
  Input::Feed({InputEvent::Kind::Quit});
  scene_->BroadcastQuit();
  Prefs::FlushIfOpen();
}

}  // namespace engine
