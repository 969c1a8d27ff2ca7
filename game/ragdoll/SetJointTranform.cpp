/*
 * Caches the node's own joint on waking, then moves its anchor to the followed node late in each
 * frame.
 */
#include "game/ragdoll/SetJointTranform.h"

#include "engine/core/Node.h"

void SetJointTranform::Awake() {
  _followJoint = engine::Ref<engine::physics::ConfigurableJoint>(GetComponent<engine::physics::ConfigurableJoint>());
}

void SetJointTranform::LateUpdate() {
  engine::physics::ConfigurableJoint* joint = _followJoint.Get();
  if (!joint || joint->ConnectedBody()) return;
  engine::Node* follow = Follow.Get();
  if (!follow) return;
  // Switched off first so that an automatic anchor does not replace the one set next.
  joint->SetAutoConfigureConnectedAnchor(false);
  joint->SetConnectedAnchor(follow->Position());  // in world space: the joint has no connected body
}
