#include "audio/SoundMgr.h"

// Playback is filled in with the game's sound; until then effects are silent.
void SoundMgr::PlaySound_Path(const std::string&, float) {}
