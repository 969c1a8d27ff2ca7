#pragma once
// The SDK host on the program's scene, and the one way every front end (window, headless
// autoplay, simulator, account console, engine demo) ends the game.
#include <chrono>

#include "engine/core/App.h"
#include "engine/core/Scene.h"

namespace stepfight {

// Creates the scene object "QarnSDK" with the SDK host, which survives scene loads and
// starts the SDK at once (as the game's scene has it).
void AddSdkHost(engine::Scene& scene);

// How long a program that ends gives reports in flight to go out.
inline constexpr std::chrono::milliseconds kReportsAtExit{2000};

// Ends the game: reports that can go out get up to `limit` to do so (an event wait on their
// sockets, no spin; none when the log server is known to be down), then the pause and quit
// hooks run (the SDK keeps what is left for the next start) and the preferences are flushed.
void QuitGame(engine::App& app, std::chrono::milliseconds limit = kReportsAtExit);

}  // namespace stepfight
