#include "audio/ResMgr.h"

#include "engine/core/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

void ResMgr::Awake() {
  if (InstanceSlot() && InstanceSlot().Get() != this) {
    engine::Destroy(GetNode());
    return;
  }
  InstanceSlot() = this;
  GetNode().SetKeepOnLoad(true);
}

void ResMgr::Start() {
  if (InstanceSlot().Get() == this) StartRoutine(StartLoad(), "StartLoad");
}

engine::Routine ResMgr::StartLoad() {
  // One name after the other; the loaded clip stays in the loader's cache only.
  while (index < static_cast<int>(sounds.size())) {
    auto request = engine::Resources::LoadAsync<engine::AudioClip>("Sound/" + sounds[index]);
    co_await request;
    index += 1;
  }
}
