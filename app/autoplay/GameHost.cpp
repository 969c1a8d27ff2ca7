/*
 * Runs the scene "Level" without a window: it registers the component types, loads the scene and
 * advances the engine by a fixed time step, feeding presses into the engine's pointer input. A
 * caller constructs the host, calls Boot once, then looks up screens, presses nodes and steps.
 * Lookups go from the current UIMgr through one cached slot per screen class, and the slots are
 * dropped when the manager changes. Stepping also watches the boot node to count scene loads.
 */
#include "app/autoplay/GameHost.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/device/Companions.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/ui/RectTransform.h"
#include "game/DataMgr.h"
#include "game/play/PlayTypes.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/ScreenTypes.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "screens/UIMgr.h"
#include "sdk/account/Encrypter.h"

namespace stepfight {

void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterScreenTypes();
  RegisterPlayTypes();
}

GameHost::GameHost(float dt) : _dt(dt) {
  RegisterGameTypes();
  // The bridge belongs to the engine's state, which tests reset: registered again each time.
  using com::qarn::sdk::Encrypter;
  engine::RegisterDesktopRuntime();
  engine::RegisterDesktopCompanions(Encrypter::FormatByte(Encrypter::ENCRYPT_KEY),
                                    Encrypter::FormatByte(Encrypter::ENORYPT_KEY));
}

bool GameHost::Boot() {
  engine::Scene::SetCurrent(&_app.GetScene());
  if (!engine::SceneManager::LoadNow(_app.GetScene(), "Level")) return false;
  _loads = 1;
  _bootNode = _app.GetScene().Find("Game");
  return true;
}

void GameHost::Step() {
  if (_releasePending) {
    // The release goes to the point saved by Press, so the up lands where the down did even if the
    // node has moved since.
    engine::Input::FeedPointerUp(_pressAt);
    _releasePending = false;
  }
  _app.Step(_dt);
  // A load rebuilds every root: once the boot node is gone, a new one means the scene was
  // loaded again.
  if (_bootNode.Get() != nullptr) return;
  if (engine::Node* boot = _app.GetScene().Find("Game")) {
    _bootNode = boot;
    ++_loads;
  }
}

void GameHost::StepSeconds(float seconds) {
  // The small margin in the loop absorbs rounding in the summed frame times; without it, a clock a
  // hair short of the end would cost one more frame.
  const double end = engine::Time::TimeSinceStart() + seconds;
  while (engine::Time::TimeSinceStart() + 1e-6 < end) Step();
}

glm::vec2 GameHost::ScreenCentre(const engine::Node& node) {
  const engine::ui::Rect r = engine::ui::FrameOf(node).ScreenRect();
  return (r.min + r.max) * 0.5f;
}

void GameHost::Press(const engine::Node& node) {
  _pressAt = ScreenCentre(node);
  engine::Input::FeedPointerDown(_pressAt);
  _releasePending = true;
}

UIMgr* GameHost::Manager() const {
  UIMgr* ui = UIMgr::Instance();
  // The slots point into the old manager's table, so they must be cleared before a lookup uses the
  // new one.
  if (ui != nullptr && _manager.Get() != ui) {
    _manager = engine::Ref<UIMgr>(ui);
    _game = {};
    _shop = {};
    _revive = {};
    _settlement = {};
    _settings = {};
  }
  return ui;
}

template <class T>
T* GameHost::Screen(const UIMgr& ui, ScreenSlot<T>& slot) const {
  if (slot.entry == nullptr) {
    // After a miss among 3 entries, the table is not searched again until its size changes. The
    // initial maximum lets the first search through.
    if (ui.viewDic.size() == slot.missedAtSize) return nullptr;
    auto it = ui.viewDic.find(T::ClassName());
    if (it == ui.viewDic.end()) {
      slot.missedAtSize = ui.viewDic.size();
      return nullptr;
    }
    slot.entry = &it->second;
  }
  VIewBase* view = slot.entry->Get();
  if (view == nullptr || view->IsClosed()) return nullptr;
  // The cast runs again only when the entry holds a different screen. A view of another class
  // casts to null and so counts as not shown.
  if (static_cast<VIewBase*>(slot.screen.Get()) != view) slot.screen = engine::Ref<T>(dynamic_cast<T*>(view));
  return slot.screen.Get();
}

GameHost::Screens GameHost::Shown() const {
  const UIMgr* ui = Manager();
  if (ui == nullptr) return {};
  // Filled by position, so the order must match the fields of Screens.
  return {Screen(*ui, _settlement), Screen(*ui, _revive), Screen(*ui, _settings), Screen(*ui, _shop),
          Screen(*ui, _game)};
}

MainView* GameHost::Menu() const {
  engine::Node* menu = _app.GetScene().Find("Canvas/Menu");
  // On the straight-into-play path the menu removes itself in its first frame.
  if (menu == nullptr || menu->IsDestroying() || !menu->ActiveInHierarchy() || !DataMgr::Instance().isShowMainView)
    return nullptr;
  return menu->GetComponent<MainView>();
}

PlayerCtrl* GameHost::Player() const { return DataMgr::Instance().player.Get(); }
template <class T>
T* GameHost::One(ScreenSlot<T>& slot) const {
  const UIMgr* ui = Manager();
  return ui != nullptr ? Screen(*ui, slot) : nullptr;
}

GameVIew* GameHost::Game() const { return One(_game); }
Prop_View* GameHost::Shop() const { return One(_shop); }
Revive_View* GameHost::Revive() const { return One(_revive); }
Settlement_View* GameHost::Settlement() const { return One(_settlement); }
Settings_View* GameHost::Settings() const { return One(_settings); }

// The first match wins: with the game and a settlement both open, the answer is the settlement.
// Menu searches the scene, so it is asked only when no screen is shown.
std::string_view GameHost::FrontOf(const Screens& shown) const {
  if (shown.settlement) return "Settlement_View";
  if (shown.revive) return "Revive_View";
  if (shown.settings) return "Settings_View";
  if (shown.shop) return "Prop_View";
  if (shown.game) return "GameVIew";
  if (Menu()) return "MainView";
  return "";
}

}  // namespace stepfight
