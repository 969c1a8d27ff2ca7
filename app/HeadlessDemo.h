#pragma once
// A short headless run of the engine that logs what it did: nodes, a routine, a timed destroy.
// With `stats`, the frame figures (FrameStats) end it as a JSON line on standard output.
namespace stepfight {
int RunHeadlessDemo(int frames, float dt, bool stats = false);
}
