#pragma once
// Registers the screen layer's component types for layouts, together with the framework's
// panel types and the engine's camera, and wires the game's outlets (game/Outlets.h) to the
// screens, sound, vibration and ads. Idempotent; UIMgr calls it before it loads a layout.
//
// Authored fields (besides "enabled"):
//   UIMgr: root (node ref), LabelFps (Label ref) · HudView: TransPlayer (node ref)
void RegisterScreenTypes();
