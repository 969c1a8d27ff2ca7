#pragma once
// How the renderer poses a figure from its animator's state: the figure's parts are the mesh
// renderers below a node with an Animator; limbs are told by their node names (ArmL, ArmR, LegL,
// LegR, or names starting with Arm/Leg and ending in L/R) and swing about their upper end, and
// the whole figure leans, crouches or falls with the state (Idle, Move, Atk…, Jump, ByHit, Die).
// The scene graph is left as it is: the pose only changes what is drawn.
#include <string_view>
#include <glm/glm.hpp>

namespace engine {
class Animator;
class Node;
}

namespace stepfight::desktop {

enum class Limb { None, ArmL, ArmR, LegL, LegR };

Limb LimbOf(std::string_view nodeName);

struct PoseAngles {
  glm::vec3 body{0.f};      // Euler degrees of the whole figure about its feet
  float bodyLift = 0.f;     // world units up
  float arm[2] = {0, 0};    // swing about x (degrees; positive forward), left and right
  float leg[2] = {0, 0};
};

// The pose of state `state` at `time` seconds into it (`length` seconds long).
PoseAngles PoseFor(std::string_view state, float time, float length);

// World matrix of `part`, a renderer's node below `figure` (the animator's node), posed.
glm::mat4 PosedMatrix(const engine::Node& part, const engine::Node& figure, const PoseAngles& pose);

// The animator that poses `part` (the nearest above it, running a controller); none for a part
// drawn as it stands.
const engine::Animator* PosingAnimator(const engine::Node& part);
// The pose `animator` shows now.
PoseAngles CurrentPose(const engine::Animator& animator);
// World matrix of `part` as the renderer draws it: posed below a posing animator.
glm::mat4 DrawnMatrix(const engine::Node& part);

}  // namespace stepfight::desktop
