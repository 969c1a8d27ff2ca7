#include "engine/core/Time.h"

namespace engine {

void Time::BeginFrame(float unscaledDt) {
  if (unscaledDt < 0.f) unscaledDt = 0.f;
  unscaledDeltaTime_ = unscaledDt;
  deltaTime_ = unscaledDt * timeScale_;
  time_ += deltaTime_;
  unscaledTime_ += unscaledDt;
  ++frameCount_;
}

void Time::Reset() {
  deltaTime_ = unscaledDeltaTime_ = 0.f;
  timeScale_ = 1.f;
  fixedDeltaTime_ = 0.02f;
  time_ = unscaledTime_ = 0.0;
  frameCount_ = 0;
  targetFrameRate_ = -1;
}

}  // namespace engine
