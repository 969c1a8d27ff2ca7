/*
 * Keeps the frame clock in one TimeState held by EngineState. BeginFrame advances it; the getters
 * return what the last frame or setter left there.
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
TimeState& S() { return EngineState::Part<TimeState>(); }
}  // namespace

float Time::DeltaTime() { return S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::TimeScale() { return S().timeScale; }
// A negative scale becomes 0, so game time can stop but not run backwards.
void Time::SetTimeScale(float scale) { S().timeScale = scale < 0.f ? 0.f : scale; }
float Time::FixedDeltaTime() { return S().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) { S().fixedDeltaTime = dt; }
double Time::TimeSinceStart() { return S().time; }
double Time::UnscaledTime() { return S().unscaledTime; }
std::int64_t Time::FrameCount() { return S().frameCount; }
int Time::TargetFrameRate() { return S().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

void Time::BeginFrame(float unscaledDt) {
  // A negative duration counts as zero, yet the frame is still counted.
  if (unscaledDt < 0.f) unscaledDt = 0.f;
  TimeState& s = S();
  s.unscaledDeltaTime = unscaledDt;
  // Uses the scale set at this moment: with 0.5, a 0.02 s frame adds 0.01 s to game time and 0.02
  // s to unscaled time.
  s.deltaTime = unscaledDt * s.timeScale;
  s.time += s.deltaTime;
  s.unscaledTime += unscaledDt;
  ++s.frameCount;
}

void Time::Reset() { S() = TimeState{}; }

}  // namespace engine
