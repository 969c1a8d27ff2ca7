#pragma once
// The revive offer shown when the player first runs out of health.
#include "screens/VIewBase.h"

class Revive_View : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "Revive_View"; }
  const char* TypeName() const override { return ClassName(); }
};
