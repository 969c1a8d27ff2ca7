#include "engine/anim/AnimatorSystem.h"

#include <algorithm>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Node.h"

namespace engine {
namespace {

std::vector<Ref<Animator>>& List() {
  static std::vector<Ref<Animator>> list;
  return list;
}

// The Animator type is known to prefabs in every program that runs frames.
const bool kRegistered = [] {
  RegisterAnimatorTypes();
  return true;
}();

}  // namespace

void AnimatorSystem::Tick(float scaledDt) {
  (void)kRegistered;
  auto& list = List();
  // Animators enabled during the pass start with the next one.
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    Ref<Animator> a = list[i];
    if (a && a->IsActiveAndEnabled()) a->Advance(scaledDt);
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Animator>& a) { return !a; }), list.end());
}

void AnimatorSystem::Add(Animator& animator) {
  auto& list = List();
  if (std::find(list.begin(), list.end(), &animator) == list.end()) list.emplace_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  for (auto& a : List()) {
    if (a == &animator) a.Reset();  // compacted after the pass
  }
}

int AnimatorSystem::Count() {
  int n = 0;
  for (auto& a : List()) n += a ? 1 : 0;
  return n;
}

}  // namespace engine
