/*
 * Returns at once from every call, with its arguments left unused.
 */
#include "game/GamePoints.h"

namespace game_points {
void Init() {}
void DoLevelStart(int) {}
void DoLevelSucess(int) {}
void DoLevelMaxComob(int, int) {}
void DoToolRunUse(int) {}
void DoToolShieldUse(int) {}
}  // namespace game_points
