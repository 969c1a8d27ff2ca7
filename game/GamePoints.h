#pragma once
// The analytics points the screens report, each forwarding to the game's analytics points
// manager with the player's level.
namespace game_points {
void Init();
void DoLevelStart(int level);
void DoLevelSucess(int level);
void DoLevelMaxComob(int level, int combo);
void DoToolRunUse(int level);
void DoToolShieldUse(int level);
}  // namespace game_points
