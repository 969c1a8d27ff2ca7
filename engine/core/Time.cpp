/*
 * Keeps the game clock as one TimeState in EngineState: BeginFrame advances it, and the getters
 * return those same values until the next BeginFrame.
 */
#include "engine/core/Time.h"

#include "engine/core/EngineState.h"

namespace engine {
namespace {
struct TimeState {
  float deltaTime = 0.f;
  float unscaledDeltaTime = 0.f;
  float timeScale = 1.f;
  float fixedDeltaTime = 0.02f;
  double time = 0.0;
  double unscaledTime = 0.0;
  std::int64_t frameCount = 0;
  int targetFrameRate = -1;
};
TimeState& Clock() { return EngineState::Part<TimeState>(); }
}  // namespace

float Time::DeltaTime() { return Clock().deltaTime; }
float Time::UnscaledDeltaTime() { return Clock().unscaledDeltaTime; }
float Time::TimeScale() { return Clock().timeScale; }
// A negative scale becomes 0, which stops scaled time while unscaled time runs on.
void Time::SetTimeScale(float scale) { Clock().timeScale = scale < 0.f ? 0.f : scale; }
float Time::FixedDeltaTime() { return Clock().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) { Clock().fixedDeltaTime = dt; }
double Time::TimeSinceStart() { return Clock().time; }
double Time::UnscaledTime() { return Clock().unscaledTime; }
std::int64_t Time::FrameCount() { return Clock().frameCount; }
int Time::TargetFrameRate() { return Clock().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Clock().targetFrameRate = fps; }

void Time::BeginFrame(float unscaledDt) {
  if (unscaledDt < 0.f) unscaledDt = 0.f;
  TimeState& s = Clock();
  s.unscaledDeltaTime = unscaledDt;
  // The scale is read here, so a SetTimeScale in mid-frame changes deltaTime from the next frame
  // on. With unscaledDt 0.02 and scale 0.5, time grows by 0.01 and unscaledTime by 0.02.
  s.deltaTime = unscaledDt * s.timeScale;
  s.time += s.deltaTime;
  s.unscaledTime += unscaledDt;
  ++s.frameCount;
}

}  // namespace engine
