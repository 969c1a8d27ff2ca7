/*
 * Stores a replaceable callback in the engine state and runs it afresh on each query, so no game
 * type is cached here between calls.
 */
#include "tables/GameTypeProvider.h"

#include <utility>

#include "engine/core/EngineState.h"

namespace LocalModels {
namespace {
struct ProviderPart {
  GameTypeProvider provider;
};
GameTypeProvider& Provider() { return engine::EngineState::Part<ProviderPart>().provider; }
}  // namespace

void SetGameTypeProvider(GameTypeProvider provider) { Provider() = std::move(provider); }

int CurrentGameType() { return Provider() ? Provider()() : 0; }

}  // namespace LocalModels
