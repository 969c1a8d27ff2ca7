#pragma once
// The active ragdoll's body: the 15 part objects (found by name below this node), their joints,
// colliders and starting local rotations, and the operations that drive and tag them.
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"

class RagdollConfig : public engine::Component {
 public:
  enum class Parts {
    Root = 0,
    Body = 1,
    Head = 2,
    UpperRightArm = 3,
    LowerRightArm = 4,
    UpperLeftArm = 5,
    LowerLeftArm = 6,
    UpperRightLeg = 7,
    LowerRightLeg = 8,
    UpperLeftLeg = 9,
    LowerLeftLeg = 10,
    RightFoot = 11,
    LeftFoot = 12,
    RightHand = 13,
    LeftHand = 14,
  };
  static constexpr int kPartCount = 15;
  // The part's name, which is also the name of its scene object ("Root" … "LeftHand").
  static const char* PartName(Parts part);

  using JoinDriveTable = std::unordered_map<Parts, engine::physics::JointDrive>;

  const char* TypeName() const override { return "RagdollConfig"; }

  const std::vector<engine::Ref<engine::physics::ConfigurableJoint>>& PhyJoints() const { return mPhyJoints; }
  const std::vector<glm::quat>& InitialJointsRotation() const { return mInitialJointsRotation; }
  const std::vector<engine::Ref<engine::physics::Collider>>& Colliders() const { return mColliders; }

  // The part's joint target through the joint rotation utility, from the part's starting rotation.
  // A part without a joint is skipped.
  void SetTargetLocalRotation(Parts part, const glm::quat& targetRotation);
  // The same, from Euler angles in degrees (about z, then x, then y).
  void SetTargetLocalRotation(Parts part, const glm::vec3& targetRotation);
  // The part's joint, or nullptr when its object has none.
  engine::physics::ConfigurableJoint* GetPhyJoins(Parts part) const;
  // Sets the tag of every joint's object.
  void SetAllTag(const std::string& tag);
  void SetAllTagPlayer();
  void SetAllTagCanBeGrabbed();
  // Applies a part-to-drive table to both angular drives of each joint; a part missing from the
  // table is logged as "updatjoinDrive error:" with its index and left as it was.
  void UpdateJoinDrive(const JoinDriveTable& table);
  // UpdateJoinDrive with the drive table of the current PlayerCfg's stand, lay, reach or weapon
  // set (logged and skipped when there is no PlayerCfg).
  void UpdateJoinDriverStand();
  void UpdateJoinDriverLay();
  void UpdateJoinDriverReach();
  void UpdateJoinDriverWeapon();

  void Awake() override;

  std::vector<engine::Ref<engine::physics::ConfigurableJoint>> mPhyJoints;
  std::vector<glm::quat> mInitialJointsRotation;
  std::vector<engine::Ref<engine::physics::Collider>> mColliders;

 private:
  void UpdateFromPlayerCfg(int set);
  std::vector<engine::Ref<engine::Node>> parts_;
};
