#pragma once
// An authored debugging switch for the ragdoll scene; it has no behaviour.
#include "engine/core/Component.h"

class DebugTool : public engine::Component {
 public:
  const char* TypeName() const override { return "DebugTool"; }
  bool IsDebug = false;
};
