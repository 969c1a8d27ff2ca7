#pragma once
// `stepfight ragdoll`: the active ragdoll figure on a floor. It stands, follows a swinging
// animation of its skeleton, and at the push time goes limp, is pushed over and comes to rest.
// Prints one JSON line per second of game time and a summary line.
#include <string>

namespace stepfight {

struct RagdollDemoOptions {
  float seconds = 10.f;  // game time to run
  float dt = 1.f / 60.f; // frame time
  float pushAt = 5.f;    // when it dies and is pushed (past `seconds`: never)
  bool window = false;   // draw it in a window (headless when there is no display)
  std::string screenshot;  // with a window: save the last frame here
};

// The longest run, in frames: more is refused rather than left to run for hours.
inline constexpr int kMaxRagdollFrames = 216000;  // an hour at 60 frames a second

// Returns 0 when the run stayed sound (no non-finite pose, bounded speeds), 1 otherwise, and
// 2 (said in one line) for a run of no frame or of more than kMaxRagdollFrames.
int RunRagdollDemo(const RagdollDemoOptions& options);

}  // namespace stepfight
