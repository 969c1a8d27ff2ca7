/*
 * Builds the player's jointed figure in place of the drawn one, and later knocks it over. The
 * setting is read on first use and kept in the engine state. PushOver works on the RagdollConfig
 * it finds under the body, which Build puts there.
 */
#include "game/ragdoll/RagdollPlayer.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollTypes.h"

namespace {
struct Setting {
  bool enabled = false;
  std::string prefab = "Player/PlayerRagdoll";
};

// Both keys are optional and keep their defaults when absent. Any parse or type error switches the
// ragdoll off, even if usePlayerRagdoll had already been read as true before a bad prefab value
// threw.
Setting Read() {
  Setting s;
  std::optional<std::string> text = engine::Resources::LoadText("Config/PlayerRagdoll");
  if (!text) return s;
  try {
    const nlohmann::json j = nlohmann::json::parse(*text);
    if (j.contains("usePlayerRagdoll")) s.enabled = j.at("usePlayerRagdoll").get<bool>();
    if (j.contains("prefab")) s.prefab = j.at("prefab").get<std::string>();
  } catch (const std::exception& e) {
    engine::log::Error(std::string("Config/PlayerRagdoll: ") + e.what() + "; the player is built as usual");
    s.enabled = false;
  }
  return s;
}

struct CurrentSetting {
  std::optional<Setting> setting;
};
std::optional<Setting>& Current() { return engine::EngineState::Part<CurrentSetting>().setting; }
Setting& Get() {
  // SetEnabled comes through here too, so the asset is loaded before the override and cannot
  // overwrite it later.
  if (!Current()) Current() = Read();
  return *Current();
}
}  // namespace

bool RagdollPlayer::Enabled() { return Get().enabled; }
void RagdollPlayer::SetEnabled(bool enabled) { Get().enabled = enabled; }
const std::string& RagdollPlayer::PrefabPath() { return Get().prefab; }

RagdollConfig* RagdollPlayer::Build(engine::Node& body) {
  if (!Enabled()) return nullptr;
  // A repeated call returns the figure already there instead of adding a second one.
  if (auto* existing = body.GetComponentInChildren<RagdollConfig>(true)) return existing;
  RegisterRagdollTypes();
  auto prefab = engine::Resources::Load<engine::Prefab>(PrefabPath());
  engine::Node* figure = prefab ? engine::Instantiate(prefab, &body) : nullptr;
  RagdollConfig* rc = figure ? figure->GetComponent<RagdollConfig>() : nullptr;
  if (!rc) {
    engine::log::Error("RagdollPlayer: cannot build \"" + PrefabPath() + "\"; the player is built as usual");
    // A figure without a RagdollConfig on its top node is removed again. This happens before any
    // renderer is switched off, so the usual figure stays drawn.
    if (figure) engine::DestroyImmediate(*figure);
    return nullptr;
  }
  // The ragdoll draws the figure now.
  for (auto* r : body.GetComponentsInChildren<engine::render::MeshRenderer>(true)) {
    if (!r->GetNode().IsChildOf(*figure) && &r->GetNode() != figure) r->SetEnabled(false);
  }
  rc->UpdateJoinDriverStand();
  return rc;
}

bool RagdollPlayer::PushOver(engine::Node& body, const glm::vec3& force) {
  RagdollConfig* rc = body.GetComponentInChildren<RagdollConfig>();
  if (!rc) return false;
  engine::physics::ConfigurableJoint* root = rc->GetPhyJoins(RagdollConfig::Parts::Root);
  if (!root) return false;
  // Weak drives alone would leave the root held by its own joint, so that joint is disabled as
  // well before the push.
  rc->UpdateJoinDriverLay();
  root->SetEnabled(false);
  if (auto* rb = root->GetNode().GetComponent<engine::physics::Rigidbody>()) rb->AddForce(force);
  return true;
}
