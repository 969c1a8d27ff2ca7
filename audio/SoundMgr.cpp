/*
 * Plays effects and background music on two separate sources, reading the sound switch from
 * DataMgr at each effect and at each music start.
 */
#include "audio/SoundMgr.h"

#include "engine/core/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "game/DataMgr.h"

void SoundMgr::Awake() {
  if (InstanceSlot() && InstanceSlot().Get() != this) {
    engine::Destroy(GetNode());
    return;
  }
  InstanceSlot() = this;
  GetNode().SetKeepOnLoad(true);
}

void SoundMgr::PlaySound_Path(const std::string& soundName, float volume) {
  if (!DataMgr::Instance().userData.sound || !asource) return;
  asource->SetVolume(volume);
  auto clip = engine::Resources::Load<engine::AudioClip>("Sound/" + soundName);
  if (!clip) return;
  asource->PlayOneShot(clip);
}

void SoundMgr::PlayBg() {
  ChangeBgVolume(DataMgr::Instance().userData.sound);
  if (asourcebg) asourcebg->Play();
}

void SoundMgr::ChangeBgVolume(bool state) {
  if (!asourcebg) return;
  // Mutes instead of stopping, so music already playing runs on silently and can be heard again
  // once the state is true.
  asourcebg->SetVolume(state ? 1.f : 0.f);
  asourcebg->SetLoop(true);
}

void SoundMgr::StopBg() {
  if (asourcebg) asourcebg->Stop();
}
