/*
 * Creates the event hub on the first call and returns that same instance afterwards.
 */
#include "framework/Manager/EventManager.h"

namespace Orvex::Manager {

EventManager& EventManager::Ince() {
  if (_ince == nullptr) _ince = new EventManager();
  return *_ince;
}

}  // namespace Orvex::Manager
