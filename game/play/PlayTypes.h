#pragma once
// Registers the gameplay component types (PlayerCtrl, MapItem, NpcItem, SkinLabel, CameraCtrl)
// and the animation hooks (PlayerAnimState, NpcAnimState, MachineBehaviour), with the engine's
// UI, animation, render, physics and ragdoll types they build on. Idempotent.
//
// Authored fields: see each class's public members of the same names.
void RegisterPlayTypes();
