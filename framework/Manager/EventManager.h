#pragma once
// The framework's event hub, keyed by EventDef. Created on first use, never destroyed.
#include "framework/Const/EventDef.h"
#include "framework/Extends/EventDispatcher.h"

namespace Orvex::Manager {

class EventManager : public Extends::EventDispatcher<Const::EventDef> {
 public:
  static EventManager& Ince();

 private:
  static inline EventManager* _ince = nullptr;
};

}  // namespace Orvex::Manager
