#pragma once
// Game time: scaled and unscaled frame durations, time scale, fixed step, frame count.
// Advanced by the App once per frame; read everywhere.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float TimeScale();
  static void SetTimeScale(float scale);
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float dt);
  // Scaled game time since start, and the same unscaled.
  static double TimeSinceStart();
  static double UnscaledTime();
  static std::int64_t FrameCount();
  // Frames per second the front end aims for; -1 means as fast as possible.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);

  // Frame loop use only: begins a frame lasting `unscaledDt` seconds.
  static void BeginFrame(float unscaledDt);
};

}  // namespace engine
