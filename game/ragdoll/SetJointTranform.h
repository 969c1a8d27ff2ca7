#pragma once
// Keeps a joint without a connected body anchored to a followed node, after every frame.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/ConfigurableJoint.h"

class SetJointTranform : public engine::Component {
 public:
  const char* TypeName() const override { return "SetJointTranform"; }

  void Awake() override;
  void LateUpdate() override;

  engine::Ref<engine::Node> Follow;
  engine::Ref<engine::physics::ConfigurableJoint> _followJoint;
};
