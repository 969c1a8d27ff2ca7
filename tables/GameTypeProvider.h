#pragma once
// The level tables are chosen by the game type current when each is first loaded. The game
// layer owns the game type; it registers a provider here at start-up:
//   LocalModels::SetGameTypeProvider([] { return static_cast<int>(MapConfig::GameTypeCur); });
// Without a provider the game type is 0 (RedeRuri).
#include <functional>

namespace LocalModels {

using GameTypeProvider = std::function<int()>;

void SetGameTypeProvider(GameTypeProvider provider);
int CurrentGameType();

}  // namespace LocalModels
