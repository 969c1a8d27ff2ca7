/*
 * Makes the sound components known to the engine's registry and routes the game's sound calls to
 * whichever SoundMgr currently exists.
 */
#include "audio/AudioTypes.h"

#include "audio/ResMgr.h"
#include "audio/SoundItem.h"
#include "audio/SoundMgr.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "game/Outlets.h"

namespace {

// The game's sound outlet: the scene's sound player, while there is one.
class SoundOutlet final : public outlets::Sound {
 public:
  // Looks the instance up on each call, so a sound requested while there is no SoundMgr is
  // dropped.
  void PlaySound_Path(const std::string& soundName, float volume) override {
    if (SoundMgr* s = SoundMgr::Instance()) s->PlaySound_Path(soundName, volume);
  }
};

}  // namespace

void RegisterGameAudioTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // Static because outlets::sound keeps its address after this function returns.
  static SoundOutlet outlet;
  outlets::sound = &outlet;
  engine::audio::RegisterAudioTypes();
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<SoundMgr>("SoundMgr").Field("asource", &SoundMgr::asource).Field("asourcebg", &SoundMgr::asourcebg);
  registry.Register<ResMgr>("ResMgr");
  registry.Register<SoundItem>("SoundItem").Field("soundName", &SoundItem::soundName);
}
