/*
 * Keeps the game layer's callback in one process-wide slot and calls it afresh on each query.
 */
#include "tables/GameTypeProvider.h"

#include <utility>

namespace LocalModels {
namespace {
GameTypeProvider& Provider() {
  static GameTypeProvider provider;
  return provider;
}
}  // namespace

void SetGameTypeProvider(GameTypeProvider provider) { Provider() = std::move(provider); }

int CurrentGameType() { return Provider() ? Provider()() : 0; }

}  // namespace LocalModels
