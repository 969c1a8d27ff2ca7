#pragma once
// The real game, headless: the scene "Level" booted from its asset and stepped frame by frame,
// with presses fed through the pointer exactly as a player's finger would (the UI raycast and
// the player controller's pointer-down test see them). Used by the autoplay bot, the
// end-to-end tests and the screens benchmark.
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

class GameVIew;
class MainView;
class PlayerCtrl;
class Prop_View;
class Revive_View;
class Settings_View;
class Settlement_View;
class UIMgr;
class VIewBase;

namespace stepfight {

// Registers every component type the scene names. Idempotent. (A GameHost also registers the
// desktop stand-ins of the phone's runtime with the bridge.)
void RegisterGameTypes();

class GameHost {
 public:
  explicit GameHost(float dt = 1.f / 60.f);

  // Loads the scene "Level"; false (logged) when it cannot be loaded.
  bool Boot();
  // One frame; a press started in the previous frame is released first.
  void Step();
  // Steps until `seconds` of game time have passed.
  void StepSeconds(float seconds);

  // Pointer down at the centre of `node`'s rectangle this frame, up the next frame.
  void Press(const engine::Node& node);
  bool Pressing() const { return _releasePending; }
  // Centre of a UI node's rectangle on the screen.
  static glm::vec2 ScreenCentre(const engine::Node& node);

  // The screens the scene shows (nullptr for one not shown), looked up together.
  struct Screens {
    Settlement_View* settlement = nullptr;
    Revive_View* revive = nullptr;
    Settings_View* settings = nullptr;
    Prop_View* shop = nullptr;
    GameVIew* game = nullptr;
  };
  Screens Shown() const;

  // What the scene shows, topmost first.
  MainView* Menu() const;          // the main menu (none once a run is entered)
  PlayerCtrl* Player() const;
  GameVIew* Game() const;
  Prop_View* Shop() const;
  Revive_View* Revive() const;
  Settlement_View* Settlement() const;
  Settings_View* Settings() const;
  // "Settlement_View", "Revive_View", "Settings_View", "Prop_View", "GameVIew", "MainView" or
  // "" (nothing yet, or a reload under way).
  std::string_view Front() const { return FrontOf(Shown()); }
  // The same, with the screens shown already looked up since the last step.
  std::string_view FrontOf(const Screens& shown) const;

  engine::App& App() { return _app; }
  float Dt() const { return _dt; }
  int SceneLoads() const { return _loads; }

 private:
  // Where the screen manager keeps the last screen of one class, remembered between frames.
  // The manager's table keeps its entries (their Refs read empty once the screen is gone), so
  // an entry found stays valid while that manager lives, and a class missing from the table
  // can appear only as the table grows. A new manager (a scene load) starts every search over.
  template <class T>
  struct ScreenSlot {
    const engine::Ref<VIewBase>* entry = nullptr;
    std::size_t missedAtSize = std::numeric_limits<std::size_t>::max();
    engine::Ref<T> screen;  // the entry's screen, as a T
  };
  template <class T>
  T* Screen(const UIMgr& ui, ScreenSlot<T>& slot) const;
  template <class T>
  T* One(ScreenSlot<T>& slot) const;
  // The current screen manager (nullptr when there is none), the slots reset when it is new.
  UIMgr* Manager() const;

  mutable engine::Ref<UIMgr> _manager;
  mutable ScreenSlot<GameVIew> _game;
  mutable ScreenSlot<Prop_View> _shop;
  mutable ScreenSlot<Revive_View> _revive;
  mutable ScreenSlot<Settlement_View> _settlement;
  mutable ScreenSlot<Settings_View> _settings;

  mutable engine::App _app;
  float _dt;
  bool _releasePending = false;
  glm::vec2 _pressAt{0.f};
  int _loads = 0;
  engine::Ref<engine::Node> _bootNode;
};

}  // namespace stepfight
