#pragma once
// The settings screen with its two pages: sound and vibration switches (and the privacy page)
// from the main menu, home and resume from the pause button. Pops in with a scale and fade and
// closes the same way before it acts.
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"
#include "screens/VIewBase.h"

class Settings_View : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "Settings_View"; }
  const char* TypeName() const override { return ClassName(); }

  // The privacy-policy address opened by OnBtnPrivacy; a setting (path "/privacy.html" on the
  // publisher's web host), replaceable by the program's configuration.
  static inline const std::string PrivacyUrl = "https://www.stepfight.games/privacy.html";

  // Builds the settings page and plays the opening animation.
  void OnOpen() override;
  // With pauseview, switches to the pause page and remembers whether the run was playable;
  // a playable run holds until the page closes (resume or close go back to it, home leaves).
  void ShowPause(bool pauseview, bool pauseGame);
  // The animated close: input refused at once, 0.2 s of scale and fade, then the base close
  // and the chosen action.
  void Close() override;
  // Opens the privacy page in the device's browser (a refused address is logged).
  void OnBtnPrivacy();

  void OnSound();
  void OnVib();
  void OnHome();
  void OnResume();

  engine::Ref<engine::ui::Button> btnSound, btnVib, btnClose, btnHome, btnResume, btnPrivacy;
  engine::Ref<engine::Node> signSound, signVib;
  engine::Ref<engine::Node> scaleTarget;
  engine::Ref<engine::ui::CanvasGroup> alphaTarget;
  engine::Ref<engine::Node> setting, pause;
  bool isGoHome = false;
  bool isContinue = false;
  bool pauseGame = false;

 private:
  engine::Routine DelayClose();
};
