#pragma once
// The framework's event hub, keyed by EventDef: a part of the engine state, made on first use.
#include "framework/Const/EventDef.h"
#include "framework/Extends/EventDispatcher.h"

namespace Orvex::Manager {

class EventManager : public Extends::EventDispatcher<Const::EventDef> {
 public:
  static EventManager& Ince();
};

}  // namespace Orvex::Manager
