#pragma once
// A short headless run of the engine that logs what it did: nodes, a routine, a timed destroy.
namespace stepfight {
int RunHeadlessDemo(int frames, float dt);
}
