#pragma once
// Registers the game's sound components for layouts and scenes. Idempotent.
//
// Authored fields: SoundMgr: asource, asourcebg (AudioSource refs) · ResMgr: none ·
// SoundItem: soundName
void RegisterGameAudioTypes();
