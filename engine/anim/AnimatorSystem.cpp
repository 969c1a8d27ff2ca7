#include "engine/anim/AnimatorSystem.h"
namespace engine {
void AnimatorSystem::Tick(float) {}
}  // namespace engine
