#pragma once
// The game setting that builds the player as the ragdoll figure, so that its death throws a
// real jointed body. Read from the configuration asset "Config/PlayerRagdoll"
// ({"usePlayerRagdoll": bool, "prefab": path}); off when the asset is missing.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

class RagdollConfig;

class RagdollPlayer {
 public:
  static bool Enabled();
  // Overrides the asset's setting (command line, tests).
  static void SetEnabled(bool enabled);
  // The ragdoll figure's prefab path.
  static const std::string& PrefabPath();

  // When enabled: builds the ragdoll figure under `body` in its standing mode, in place of the
  // figure drawn there (its mesh renderers are switched off). Returns the figure's RagdollConfig,
  // or nullptr when disabled or the prefab cannot be built (logged).
  static RagdollConfig* Build(engine::Node& body);
  // The death push of a ragdoll player: limp drives, loose from its anchor, `force` once on the
  // root part. False when `body` carries no ragdoll (the caller pushes a plain body then).
  static bool PushOver(engine::Node& body, const glm::vec3& force);
};
