#pragma once
// The level tables are chosen by the game type current when each is first loaded. The game
// layer owns the game type; it registers a provider here when it loads the tables:
//   LocalModels::SetGameTypeProvider([] { return static_cast<int>(MapConfig::Current().GameTypeCur); });
// Without a provider (none after a reset of the engine state) the game type is 0 (RedeRuri).
#include <functional>

namespace LocalModels {

using GameTypeProvider = std::function<int()>;

void SetGameTypeProvider(GameTypeProvider provider);
int CurrentGameType();

}  // namespace LocalModels
