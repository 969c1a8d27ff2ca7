/*
 * Maps a part to its named strength and turns the strengths into a table of joint drives. InitDict
 * reads them through Strength, so they must hold their final values before its first call.
 */
#include "game/ragdoll/PartSpring.h"

#include <limits>

float& PartSpring::Strength(RagdollConfig::Parts part) {
  using P = RagdollConfig::Parts;
  switch (part) {
    case P::Root: return Root;
    case P::Body: return Body;
    case P::Head: return Head;
    case P::UpperRightArm: return UpperRightArm;
    case P::LowerRightArm: return LowerRightArm;
    case P::UpperLeftArm: return UpperLeftArm;
    case P::LowerLeftArm: return LowerLeftArm;
    case P::UpperRightLeg: return UpperRightLeg;
    case P::LowerRightLeg: return LowerRightLeg;
    case P::UpperLeftLeg: return UpperLeftLeg;
    case P::LowerLeftLeg: return LowerLeftLeg;
    case P::RightFoot: return RightFoot;
    case P::LeftFoot: return LeftFoot;
    case P::RightHand: return RightHand;
    // LeftHand shares the return after the switch, so a value outside the enum also yields
    // LeftHand's strength.
    case P::LeftHand: break;
  }
  return LeftHand;
}

void PartSpring::InitDict() {
  // The table is a snapshot: a strength changed after the first call does not reach the drives.
  if (mDictPartJoinDrive) return;
  mDictPartJoinDrive.emplace();
  mDictPartJoinDrive->reserve(RagdollConfig::kPartCount);
  for (int i = 0; i < RagdollConfig::kPartCount; ++i) {
    const auto part = static_cast<RagdollConfig::Parts>(i);
    engine::physics::JointDrive drive;
    drive.positionSpring = Strength(part);
    drive.positionDamper = 0.f;
    drive.maximumForce = std::numeric_limits<float>::infinity();
    mDictPartJoinDrive->emplace(part, drive);
  }
}
