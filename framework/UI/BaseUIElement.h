#pragma once
// Base of the panel-layer components: its first-frame call runs the OnStart hook.
#include "engine/core/Component.h"

class BaseUIElement : public engine::Component {
 public:
  const char* TypeName() const override { return "BaseUIElement"; }

  void Start() override { OnStart(); }
  virtual void OnStart() {}
};
