/*
 * Finds the part nodes by name once, in Awake, and stores their joints, colliders and rest
 * rotations in vectors indexed by the Parts value. The later calls, for pose targets, tags and
 * drives, work on those vectors and pass over a part whose joint is absent. Drive modes come from
 * the current PlayerCfg: a mode number picks a PartSpring, whose table then goes to the angular
 * drives.
 */
#include "game/ragdoll/RagdollConfig.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/math/Rotation.h"
#include "game/ragdoll/JointRotationExtensions.h"
#include "game/ragdoll/PlayerCfg.h"

using engine::physics::Collider;
using engine::physics::ConfigurableJoint;

const char* RagdollConfig::PartName(Parts part) {
  // The order must match the Parts values, since the enum's number is the index. An out-of-range
  // part gives an empty string.
  static const char* const kNames[kPartCount] = {
      "Root",         "Body",          "Head",          "UpperRightArm", "LowerRightArm",
      "UpperLeftArm", "LowerLeftArm",  "UpperRightLeg", "LowerRightLeg", "UpperLeftLeg",
      "LowerLeftLeg", "RightFoot",     "LeftFoot",      "RightHand",     "LeftHand"};
  const int i = static_cast<int>(part);
  return i >= 0 && i < kPartCount ? kNames[i] : "";
}

void RagdollConfig::Awake() {
  // Sizing the vectors up front keeps each index equal to its part even when a node or joint is
  // absent.
  mPhyJoints.assign(kPartCount, {});
  mInitialJointsRotation.assign(kPartCount, glm::quat(1, 0, 0, 0));
  mColliders.assign(kPartCount + 1, {});
  parts_.assign(kPartCount, {});
  for (int i = 0; i < kPartCount; ++i) {
    const char* name = PartName(static_cast<Parts>(i));
    engine::Node* node = GetNode().Name() == name ? &GetNode() : GetNode().FindDeep(name);
    if (!node) {
      engine::log::Error("RagdollConfig on \"" + GetNode().Path() + "\": no part object \"" + name + "\"");
      continue;
    }
    parts_[static_cast<std::size_t>(i)] = engine::Ref<engine::Node>(node);
    // Recorded even for a part without a joint. SetTargetLocalRotation measures its targets from
    // this pose.
    mInitialJointsRotation[static_cast<std::size_t>(i)] = node->LocalRotation();
    if (auto* joint = node->GetComponent<ConfigurableJoint>()) {
      mPhyJoints[static_cast<std::size_t>(i)] = engine::Ref<ConfigurableJoint>(joint);
    } else {
      engine::log::Error("RagdollConfig: part \"" + std::string(name) + "\" has no joint");
    }
    if (auto* collider = node->GetComponent<Collider>()) mColliders[static_cast<std::size_t>(i)] = collider;
  }
}

ConfigurableJoint* RagdollConfig::GetPhyJoins(Parts part) const {
  // A negative part becomes a huge unsigned index, so the one upper check rejects it too. Before
  // Awake the vector is empty and the answer is nullptr.
  const auto i = static_cast<std::size_t>(part);
  return i < mPhyJoints.size() ? mPhyJoints[i].Get() : nullptr;
}

void RagdollConfig::SetTargetLocalRotation(Parts part, const glm::quat& targetRotation) {
  const auto i = static_cast<std::size_t>(part);
  ConfigurableJoint* joint = GetPhyJoins(part);
  if (!joint || i >= mInitialJointsRotation.size()) return;
  ActiveRagdoll::JointRotationExtensions::SetTargetRotationLocal(*joint, targetRotation, mInitialJointsRotation[i]);
}

void RagdollConfig::SetTargetLocalRotation(Parts part, const glm::vec3& targetRotation) {
  SetTargetLocalRotation(part, engine::Euler(targetRotation));
}

void RagdollConfig::SetAllTag(const std::string& tag) {
  for (auto& joint : mPhyJoints) {
    if (joint) joint->GetNode().SetTag(tag);
  }
}

void RagdollConfig::SetAllTagPlayer() { SetAllTag("Player"); }
void RagdollConfig::SetAllTagCanBeGrabbed() { SetAllTag("CanBeGrabbed"); }

void RagdollConfig::UpdateJoinDrive(const JoinDriveTable& table) {
  for (std::size_t i = 0; i < mPhyJoints.size(); ++i) {
    auto it = table.find(static_cast<Parts>(i));
    if (it == table.end()) {
      engine::log::Error("updatjoinDrive error:" + std::to_string(i));
      continue;
    }
    if (ConfigurableJoint* joint = mPhyJoints[i].Get()) {
      joint->SetAngularXDrive(it->second);
      joint->SetAngularYZDrive(it->second);
    }
  }
}

void RagdollConfig::UpdateFromPlayerCfg(int set) {
  PlayerCfg* cfg = PlayerCfg::Ince();
  if (!cfg) {
    engine::log::Error("RagdollConfig: no PlayerCfg in the scene; drives left as they are");
    return;
  }
  // The order must match the numbers passed by the four methods below: 0 stand, 1 lay, 2 reach, 3
  // weapon. Reach comes before weapon here, unlike in PlayerCfg's members, and set must lie within
  // 0 to 3.
  PartSpring* springs[] = {&cfg->StandPartSpring, &cfg->LayPartSpring, &cfg->ReachPartSpring, &cfg->WeaponPartSpring};
  PartSpring& spring = *springs[set];
  spring.InitDict();  // a set built after creation (e.g. authored later) still has its table
  // InitDict has just made sure that the table exists, so the pointer is not null here.
  UpdateJoinDrive(*spring.DictPartJoinDrive());
}

void RagdollConfig::UpdateJoinDriverStand() { UpdateFromPlayerCfg(0); }
void RagdollConfig::UpdateJoinDriverLay() { UpdateFromPlayerCfg(1); }
void RagdollConfig::UpdateJoinDriverReach() { UpdateFromPlayerCfg(2); }
void RagdollConfig::UpdateJoinDriverWeapon() { UpdateFromPlayerCfg(3); }
