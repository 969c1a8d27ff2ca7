/*
 * Creates the connection holder once; its constructor makes sure the dispatcher exists before a
 * socket can be set.
 */
#include "framework/Manager/NetManager.h"

#include "framework/Net/HandlerDispatcher.h"

namespace Orvex::Manager {

NetManager& NetManager::Ince() {
  static auto* ince = new NetManager();
  return *ince;
}

NetManager::NetManager() { Net::HandlerDispatcher::Ince(); }

}  // namespace Orvex::Manager
