/*
 * Builds the one NetManager on first use, bringing up the message dispatcher with it.
 */
#include "framework/Manager/NetManager.h"

#include <memory>

#include "engine/core/EngineState.h"
#include "framework/Net/HandlerDispatcher.h"

namespace Orvex::Manager {

NetManager& NetManager::Ince() {
  // Being local to a member function, this struct may call the private constructor, which
  // std::make_unique could not.
  struct Holder {
    std::unique_ptr<NetManager> manager{new NetManager()};
  };
  return *engine::EngineState::Part<Holder>().manager;
}

NetManager::NetManager() { Net::HandlerDispatcher::Ince(); }

}  // namespace Orvex::Manager
