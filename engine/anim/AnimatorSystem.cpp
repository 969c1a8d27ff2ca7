#include "engine/anim/AnimatorSystem.h"
#include "engine/core/EngineState.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

struct AnimatorList {
  std::vector<Ref<Animator>> list;
};
std::vector<Ref<Animator>>& List() { return EngineState::Part<AnimatorList>().list; }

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
    // A plain pointer: the list may grow meanwhile, and the frame's hold keeps the memory of an
    // animator that a hook destroys.
    Animator* a = list[i].Get();
    if (a == nullptr || !a->IsActiveAndEnabled()) continue;
    // State hooks that throw are logged with the animator's node; the other animators go on.
    try {
      a->Advance(scaledDt);
    } catch (const std::exception& e) {
      Scene::ReportHookFailure(*a, "Animator state hook", e.what());
    } catch (...) {
      Scene::ReportHookFailure(*a, "Animator state hook", "unknown exception");
    }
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
