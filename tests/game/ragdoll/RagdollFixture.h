/*
 * Builds a small physics scene around a ragdoll prefab and steps it in fixed time slices. A test
 * calls Figure() first: it lays the floor, instantiates the prefab and fills figure and config.
 * Part() and Body() look things up through config, so they need that call before them. Seconds()
 * then advances the app that owns the scene.
 */
#pragma once
// A floor and the authored ragdoll figure on it, stepped at the fixed step.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollTypes.h"

namespace ragdolltest {

constexpr float kStep = 0.02f;

inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class RagdollFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRagdollTypes();
    engine::render::RegisterRenderTypes();
  }

  engine::Node& Floor() {
    engine::Node& n = scene.CreateNode("Floor");
    // Half the box's height of 1, which puts the top face at y = 0.
    n.SetPosition({0, -0.5f, 0});
    n.AddComponent<engine::physics::BoxCollider>().SetSize({40, 1, 40});
    return n;
  }
  // The authored figure on the floor, in its standing mode.
  RagdollConfig& Figure() {
    Floor();
    auto prefab = engine::Resources::Load<engine::Prefab>("Player/PlayerRagdoll");
    EXPECT_TRUE(prefab) << engine::Resources::LastError();
    figure = engine::Instantiate(prefab);
    EXPECT_NE(figure, nullptr);
    config = figure->GetComponent<RagdollConfig>();
    config->UpdateJoinDriverStand();
    return *config;
  }
  engine::Node& Part(RagdollConfig::Parts p) const { return config->GetPhyJoins(p)->GetNode(); }
  engine::physics::Rigidbody& Body(RagdollConfig::Parts p) const {
    return *Part(p).GetComponent<engine::physics::Rigidbody>();
  }
  // Rounds to the nearest whole step, since the float quotient may land just below it: 0.3 s gives
  // 15 steps.
  void Seconds(float s) { app.Run(static_cast<int>(std::lround(s / kStep)), kStep); }

  engine::App app;
  // Bound to the app's scene, so app has to be declared above it.
  engine::Scene& scene = app.GetScene();
  engine::Node* figure = nullptr;
  RagdollConfig* config = nullptr;
};

}  // namespace ragdolltest
