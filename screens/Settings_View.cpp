/*
 * Runs one screen with two pages: OnOpen wires the buttons and shows the settings page, and
 * ShowPause, called afterwards, can swap in the pause page and hold the run. Close, home and
 * resume all end in Close, which starts the shrinking animation and DelayClose; the base close and
 * the chosen action follow only after that wait. The sound and vibration switches act at once,
 * changing the stored preference, the sign and the shared UserData together.
 */
#include "screens/Settings_View.h"

#include "audio/SoundMgr.h"
#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "game/UserData.h"
#include "screens/ScreenUtil.h"

using namespace screens;

namespace {
// Shared by the tweens and the wait in DelayClose, so the base close comes when the animation has
// had its time.
constexpr float kPopTime = 0.2f;
}

void Settings_View::OnOpen() {
  if (btnClose) btnClose->onClick.AddListener([this] { Close(); });
  const UserData& user = DataMgr::Instance().userData;
  // The signs mark the off state: with sound on, signSound is hidden.
  SetActive(signSound, !user.sound);
  SetActive(signVib, !user.vib);
  if (btnSound) btnSound->onClick.AddListener([this] { OnSound(); });
  if (btnVib) btnVib->onClick.AddListener([this] { OnVib(); });
  if (btnHome) btnHome->onClick.AddListener([this] { OnHome(); });
  if (btnResume) btnResume->onClick.AddListener([this] { OnResume(); });
  if (btnPrivacy) btnPrivacy->onClick.AddListener([this] { OnBtnPrivacy(); });

  // Without a node named "window" the ref stays empty, and the scaling is skipped both here and in
  // Close.
  scaleTarget = GetNode().Find("window");
  if (engine::Node* window = scaleTarget.Get()) {
    window->SetLocalScale({0.f, 0.f, 0.f});
    engine::Tweens::Scale(*window, glm::vec3(1.f), kPopTime);
  }
  alphaTarget = GetComponent<engine::ui::CanvasGroup>();
  if (engine::ui::CanvasGroup* group = alphaTarget.Get()) {
    group->SetAlpha(0.f);
    engine::Tweens::Fade(*group, 1.f, kPopTime);
  }
  SetActive(pause, false);
  SetActive(setting, true);
  MarkDefault(btnClose);
}

void Settings_View::ShowPause(bool pauseview, bool pauseGameNow) {
  if (!pauseview) return;
  // Stored even when false: the run is then not paused here, and DelayClose does not continue it.
  pauseGame = pauseGameNow;
  // The run holds while the page shows (no enemy strikes, no countdown, no presses under it).
  if (pauseGame) {
    if (PlayerCtrl* player = DataMgr::Instance().player.Get()) player->PauseGame();
  }
  SetActive(pause, true);
  SetActive(setting, false);
  // On the pause page the confirm key resumes.
  if (btnClose) btnClose->isDefault = false;
  MarkDefault(btnResume);
}

void Settings_View::OnSound() {
  UserData& user = DataMgr::Instance().userData;
  if (user.sound) {
    engine::Prefs::SetInt(PrefKeys::Sound, 0);
    SetActive(signSound, true);
  } else {
    engine::Prefs::SetInt(PrefKeys::Sound, 1);
    SetActive(signSound, false);
  }
  user.sound = !user.sound;
  // Follows the flip, so it receives the new state: switching sound off passes false.
  if (SoundMgr* sound = SoundMgr::Instance()) sound->ChangeBgVolume(user.sound);
}

void Settings_View::OnVib() {
  UserData& user = DataMgr::Instance().userData;
  if (user.vib) {
    engine::Prefs::SetInt(PrefKeys::Vib, 0);
    SetActive(signVib, true);
  } else {
    engine::Prefs::SetInt(PrefKeys::Vib, 1);
    SetActive(signVib, false);
  }
  user.vib = !user.vib;
}

void Settings_View::OnHome() {
  isGoHome = true;
  if (btnResume) btnResume->onClick.RemoveAllListeners();
  Close();
}

void Settings_View::OnResume() {
  isContinue = true;
  if (btnHome) btnHome->onClick.RemoveAllListeners();
  Close();
}

void Settings_View::Close() {
  if (IsClosing()) return;  // one close animation at a time; the first press decides
  BeginClose();
  if (engine::Node* window = scaleTarget.Get()) engine::Tweens::Scale(*window, glm::vec3(0.f), kPopTime);
  if (engine::ui::CanvasGroup* group = alphaTarget.Get()) engine::Tweens::Fade(*group, 0.f, kPopTime);
  StartRoutine(DelayClose(), "DelayClose");
}

engine::Routine Settings_View::DelayClose() {
  co_await engine::WaitForSeconds{kPopTime};
  // Both choices are worked out before the base close, so nothing after it reads this view's
  // members. With pauseGame true, home gives GoHome alone, while resume or the close button gives
  // ContinueGame.
  const bool home = isGoHome;
  // Resume or close: back to the held run (home leaves it).
  const bool resume = pauseGame && !home;
  VIewBase::Close();
  if (home) {
    DataMgr::Instance().GoHome();
  } else if (resume) {
    if (PlayerCtrl* player = DataMgr::Instance().player.Get()) player->ContinueGame(false);
  }
}

void Settings_View::OnBtnPrivacy() {
  if (!engine::Browser::OpenURL(PrivacyUrl)) engine::log::Warning("Settings_View: privacy page not opened: " + PrivacyUrl);
}
