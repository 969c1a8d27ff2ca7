/*
 * Fetches the shared event hub from the engine state on each call.
 */
#include "framework/Manager/EventManager.h"

#include "engine/core/EngineState.h"

namespace Orvex::Manager {

EventManager& EventManager::Ince() { return engine::EngineState::Part<EventManager>(); }

}  // namespace Orvex::Manager
