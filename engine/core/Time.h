#pragma once
// Game time: scaled and unscaled frame durations, time scale, fixed step, frame count.
// Advanced by the App once per frame; read everywhere.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float DeltaTime() { return deltaTime_; }
  static float UnscaledDeltaTime() { return unscaledDeltaTime_; }
  static float TimeScale() { return timeScale_; }
  static void SetTimeScale(float scale) { timeScale_ = scale < 0.f ? 0.f : scale; }
  static float FixedDeltaTime() { return fixedDeltaTime_; }
  static void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
  // Scaled game time since start, and the same unscaled.
  static double TimeSinceStart() { return time_; }
  static double UnscaledTime() { return unscaledTime_; }
  static std::int64_t FrameCount() { return frameCount_; }
  // Frames per second the front end aims for; -1 means as fast as possible.
  static int TargetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Frame loop use only: begins a frame lasting `unscaledDt` seconds.
  static void BeginFrame(float unscaledDt);
  // Resets every value to its start state (tests, app restart).
  static void Reset();

 private:
  static inline float deltaTime_ = 0.f;
  static inline float unscaledDeltaTime_ = 0.f;
  static inline float timeScale_ = 1.f;
  static inline float fixedDeltaTime_ = 0.02f;
  static inline double time_ = 0.0;
  static inline double unscaledTime_ = 0.0;
  static inline std::int64_t frameCount_ = 0;
  static inline int targetFrameRate_ = -1;
};

}  // namespace engine
