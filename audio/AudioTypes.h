#pragma once
// Registers the game's sound components for layouts and scenes and wires SoundMgr as the game's
// sound outlet (game/Outlets.h). Idempotent.
//
// Authored fields: SoundMgr: asource, asourcebg (AudioSource refs) · ResMgr: none ·
// SoundItem: soundName
void RegisterGameAudioTypes();
