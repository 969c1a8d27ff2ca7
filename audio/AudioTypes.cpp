/*
 * Makes three sound components known by name to the component registry, after the engine's own
 * audio types.
 */
#include "audio/AudioTypes.h"

#include "audio/ResMgr.h"
#include "audio/SoundItem.h"
#include "audio/SoundMgr.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"

void RegisterGameAudioTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::audio::RegisterAudioTypes();
  auto& registry = engine::ComponentRegistry::Instance();
  // The quoted names are separate from the C++ ones, so renaming a member needn't change layouts.
  registry.Register<SoundMgr>("SoundMgr").Field("asource", &SoundMgr::asource).Field("asourcebg", &SoundMgr::asourcebg);
  registry.Register<ResMgr>("ResMgr");
  registry.Register<SoundItem>("SoundItem").Field("soundName", &SoundItem::soundName);
}
