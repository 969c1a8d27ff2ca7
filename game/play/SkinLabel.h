#pragma once
// The countdown label a RedeRuri segment puts on its last cube: how many enemies are left.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"

class SkinLabel : public engine::Component {
 public:
  const char* TypeName() const override { return "SkinLabel"; }

  float OffY = 1.96f;                  // height above its cube
  engine::Ref<engine::ui::Label> Info;  // the label's text
};
