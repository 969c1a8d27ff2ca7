/*
 * Tells the component registry the names under which authored data refers to the framework's
 * components, and which members that data can fill. The engine's UI and audio types are registered
 * first, then the framework's own, whose fields refer to types such as Button and AudioSource.
 */
#include "framework/UI/UITypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UiTypes.h"
#include "framework/Manager/SoundManager.h"
#include "framework/UI/BaseMsgBox.h"
#include "framework/UI/BasePanel.h"
#include "framework/UI/UINode.h"
#include "framework/UI/UINodeRoot.h"
#include "framework/UI/ViewLogin.h"

namespace Orvex::Manager::UI {

namespace {
template <class T>
engine::ComponentTypeBuilder<T> Type(const char* name) {
  return engine::ComponentRegistry::Instance().Register<T>(name);
}
}  // namespace

void RegisterFrameworkUITypes() {
  // The flag is set before the registrations, so a nested call returns at once. It is a plain
  // bool, so the first calls must not overlap on two threads.
  static bool done = false;
  if (done) return;
  done = true;
  engine::ui::RegisterUiTypes();
  engine::audio::RegisterAudioTypes();

  Type<BaseUIElement>("BaseUIElement");
  Type<BasePanel>("BasePanel");
  Type<BaseMsgBox>("BaseMsgBox");
  // The strings are what prefabs and layouts use: a C++ member can be renamed freely, but changing
  // its string means changing the authored data too.
  Type<ViewLogin>("ViewLogin")
      .Field("InputName", &ViewLogin::InputName)
      .Field("InputPw", &ViewLogin::InputPw)
      .Field("BtnOK", &ViewLogin::BtnOK)
      .Field("ObjChat", &ViewLogin::ObjChat);
  Type<UINode>("UINode");
  Type<UINodeRoot>("UINodeRoot")
      .Field("FullScreenLayer", &UINodeRoot::FullScreenLayer)
      .Field("MsgBoxLayer", &UINodeRoot::MsgBoxLayer)
      .Field("DesignSize", &UINodeRoot::DesignSize);
  Type<SoundManager>("SoundManager")
      .Field("AudioBackground", &SoundManager::AudioBackground)
      .Field("AudioEffect", &SoundManager::AudioEffect)
      .Field("EffectVolume", &SoundManager::EffectVolume)
      .Field("BackgroundVolume", &SoundManager::BackgroundVolume);
}

}  // namespace Orvex::Manager::UI
