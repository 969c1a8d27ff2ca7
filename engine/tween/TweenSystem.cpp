#include "engine/tween/TweenSystem.h"
namespace engine {
void TweenSystem::Tick(float) {}
}  // namespace engine
