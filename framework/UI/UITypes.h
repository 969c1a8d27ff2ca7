#pragma once
// Registers the framework's component types for prefabs and layouts, together with the engine's
// UI and audio types they build on. Idempotent; the UI loader calls it before it loads a panel.
//
// Authored fields (besides "enabled"):
//   BaseUIElement, BasePanel, BaseMsgBox, UINode: none
//   ViewLogin: InputName, InputPw (InputField refs), BtnOK (Button ref), ObjChat (node ref)
//   UINodeRoot: FullScreenLayer, MsgBoxLayer (UINode refs), DesignSize ([w, h])
//   SoundManager: AudioBackground, AudioEffect (AudioSource refs), EffectVolume, BackgroundVolume
namespace Orvex::Manager::UI {

void RegisterFrameworkUITypes();

}  // namespace Orvex::Manager::UI
