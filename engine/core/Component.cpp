/*
 * Passes a component's enabling and its routine calls on to the scene of its node; with no node or
 * scene, stopping routines does nothing and starting one gives an empty handle.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

Scene* Component::GetScene() const { return node_ ? node_->GetScene() : nullptr; }

bool Component::IsActiveAndEnabled() const { return live_; }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Scene* scene = GetScene();
  // The flag is stored by now, so a change made before Awake or on an inactive node is remembered
  // without running a hook here. A scene implies a node, so node_ needs no test.
  if (!scene || !awoken_ || !node_->ActiveInHierarchy() || destroying_) return;
  if (enabled) {
    scene->Enable(*this);
  } else {
    scene->Disable(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
  Scene* scene = GetScene();
  if (!scene || !node_->ActiveInHierarchy() || destroying_) {
    log::Warning("Routine \"" + name + "\" not started: node \"" + (node_ ? node_->Name() : std::string("?")) +
                 "\" is inactive");
    return {};
  }
  return scene->Routines().Start(std::move(routine), this, std::move(name));
}

void Component::StopRoutine(const std::string& name) {
  if (Scene* scene = GetScene()) scene->Routines().Stop(this, name);
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (Scene* scene = GetScene()) scene->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (Scene* scene = GetScene()) scene->Routines().StopAll(this);
}

}  // namespace engine
