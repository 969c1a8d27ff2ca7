#pragma once
// A headless level for scenario tests: a fresh engine frame loop, a temporary preference store,
// the chosen game type with its tables, and the player prefab. Frames are stepped by hand.
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "game/MapConfig.h"
#include "game/play/PlayerCtrl.h"
#include "tests/support/TempDir.h"

namespace playtest {

class PlayWorld {
 public:
  explicit PlayWorld(GameType type, std::uint64_t seed = 7);
  ~PlayWorld();

  // Starts a run on exactly these segment ids (the controller plays level 0, whose track is
  // the one it was given).
  PlayerCtrl& StartOn(const std::vector<std::string>& segmentIds, bool demo = false);
  // Starts a run of table level `level`.
  PlayerCtrl& StartLevel(int level, bool demo = false);

  void Step(float dt = 1.f / 60.f) { app.Step(dt); }
  // Steps frames of `dt` until `seconds` of unscaled time have passed.
  void StepFor(float seconds, float dt = 1.f / 60.f);
  // Steps until no step is in progress (at most `maxSeconds`).
  void Settle(float maxSeconds = 3.f);

  // A press as the game screen forwards it: enemies may attack from now on, then the button.
  void PressFight();
  void PressJump();
  void Press(PlayerCtrl::InputType button) { button == PlayerCtrl::InputType::Atk ? PressFight() : PressJump(); }

  PlayerCtrl& ctrl() { return *player; }
  MapItem* Segment(int key) const;

  sftest::TempPrefs prefs;
  engine::App app;
  PlayerCtrl* player = nullptr;
};

}  // namespace playtest
