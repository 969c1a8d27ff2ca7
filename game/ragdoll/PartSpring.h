#pragma once
// Drive strengths for one body mode: a spring strength per part, and the part-to-drive table
// built from them once.
#include <optional>

#include "game/ragdoll/RagdollConfig.h"

class PartSpring {
 public:
  float Root = 0.f;
  float Body = 0.f;
  float Head = 0.f;
  float UpperRightArm = 0.f;
  float LowerRightArm = 0.f;
  float UpperLeftArm = 0.f;
  float LowerLeftArm = 0.f;
  float UpperRightLeg = 0.f;
  float LowerRightLeg = 0.f;
  float UpperLeftLeg = 0.f;
  float LowerLeftLeg = 0.f;
  float RightFoot = 0.f;
  float LeftFoot = 0.f;
  float RightHand = 0.f;
  float LeftHand = 0.f;

  // The part's spring strength.
  float& Strength(RagdollConfig::Parts part);

  // Builds the table once: each part's drive has its spring strength, damping 0 and no force
  // limit. Later calls keep the first table.
  void InitDict();
  // The table, or nullptr before InitDict.
  const RagdollConfig::JoinDriveTable* DictPartJoinDrive() const {
    return mDictPartJoinDrive ? &*mDictPartJoinDrive : nullptr;
  }

  std::optional<RagdollConfig::JoinDriveTable> mDictPartJoinDrive;
};
