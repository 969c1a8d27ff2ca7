#pragma once
// Registers the active-ragdoll component types (RagdollConfig, PlayerCfg, AnimationToPhysic,
// RagdollFollow, SetJointTranform, DebugTool) with the physics types they build on. Idempotent.
//
// Authored fields: each class's public members of the same names; a PartSpring is an object
// of per-part strengths {"Root": 800, "Head": 300, …}.
void RegisterRagdollTypes();
