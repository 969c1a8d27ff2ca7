#pragma once
// The SDK host on the program's scene and what the program does for it at the end of a run.
#include <chrono>

#include "engine/core/Scene.h"

namespace stepfight {

// Creates the scene object "QarnSDK" with the SDK host, which survives scene loads and
// starts the SDK at once (as the game's scene has it).
void AddSdkHost(engine::Scene& scene);
// Gives web requests still in flight (the last reports) up to `limit` to finish.
void FlushWebRequests(std::chrono::milliseconds limit);

}  // namespace stepfight
