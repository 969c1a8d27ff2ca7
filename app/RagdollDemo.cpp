/*
 * Drives a physics figure through a standing phase and a fall, and judges whether the simulation
 * stayed finite and within a speed limit. Setup builds a camera, a light, a floor and the figure,
 * with an optional window. Each frame then poses the skeleton, applies the push when due, steps
 * the app and measures the parts. The push is a one-way switch: after it the skeleton is no longer
 * posed and the standing head height is no longer tracked. Measurements gather over the whole loop
 * and decide the summary and the exit code.
 */
#include "app/RagdollDemo.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/Flags.h"
#include "app/desktop/DesktopWindow.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollTypes.h"

namespace stepfight {

namespace {
using Parts = RagdollConfig::Parts;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A simple swing of the skeleton's arms and head, as an animation would pose it.
void Animate(engine::Node& skeleton, float t) {
  // One full swing takes two seconds: the sine is 1 at t = 0.5 and -1 at t = 1.5. At t = 0.5 the
  // upper arms pitch to -50 and 50 degrees, and the lower arms to -10 and -70.
  const float s = std::sin(t * 3.14159f);
  auto pose = [&](const char* bone, const glm::vec3& euler) {
    // A bone the skeleton lacks is skipped, so the others still move.
    if (engine::Node* n = skeleton.FindDeep(bone)) n->SetLocalRotation(engine::Euler(euler));
  };
  pose("AniUpperRightArm", {-50.f * s, 0.f, 10.f});
  pose("AniUpperLeftArm", {50.f * s, 0.f, -10.f});
  pose("AniLowerRightArm", {-40.f + 30.f * s, 0.f, 0.f});
  pose("AniLowerLeftArm", {-40.f - 30.f * s, 0.f, 0.f});
  pose("AniHead", {10.f * s, 20.f * s, 0.f});
}
}  // namespace

int RunRagdollDemo(const RagdollDemoOptions& o) {
  // A run is a whole number of frames, at least one and at most kMaxRagdollFrames.
  const double wanted = std::round(static_cast<double>(o.seconds) / static_cast<double>(o.dt));
  // The negated comparison also refuses NaN, which 0 / 0 gives; a zero dt with positive seconds
  // gives infinity and fails the upper bound. The check is made on the double because converting
  // an out-of-range value to int is undefined. The defaults, 10 s at 1/60 s, give 600 frames.
  if (!(wanted >= 1.0) || wanted > static_cast<double>(kMaxRagdollFrames)) {
    std::fprintf(stderr, "stepfight ragdoll: --seconds %s at --dt %s makes %s frames (accepted: 1 to %d)\n",
                 ShowNumber(o.seconds).c_str(), ShowNumber(o.dt).c_str(), ShowNumber(wanted).c_str(),
                 kMaxRagdollFrames);
    return 2;
  }
  const int frames = static_cast<int>(wanted);
  RegisterRagdollTypes();
  engine::render::RegisterRenderTypes();
  engine::App app;
  engine::Scene& scene = app.GetScene();

  engine::Node& camera = scene.CreateNode("Main Camera");
  camera.SetTag("MainCamera");
  camera.SetPosition({2.2f, 1.6f, 3.2f});
  // The position has to be set first, since the view direction is taken from it towards a point
  // 0.8 above the origin.
  camera.SetRotation(engine::LookRotation(glm::vec3(0, 0.8f, 0) - camera.Position()));
  camera.AddComponent<engine::render::Camera>();
  engine::Node& light = scene.CreateNode("Light");
  light.SetRotation(engine::Euler(50, -30, 0));
  light.AddComponent<engine::render::Light>();
  engine::Node& floor = scene.CreateNode("Floor");
  floor.SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at y = -0.5, which puts its top at y = 0. The visible mesh is a
  // child with its own scale, so the collider's node stays unscaled.
  floor.AddComponent<engine::physics::BoxCollider>().SetSize({20, 1, 20});
  engine::Node& floorMesh = scene.CreateNode("FloorMesh", &floor);
  floorMesh.SetLocalScale({20, 1, 20});
  floorMesh.AddComponent<engine::render::MeshRenderer>().AuthorColor({0.55f, 0.6f, 0.65f, 1.f});

  auto prefab = engine::Resources::Load<engine::Prefab>("Player/PlayerRagdoll");
  engine::Node* figure = prefab ? engine::Instantiate(prefab) : nullptr;
  RagdollConfig* rc = figure ? figure->GetComponent<RagdollConfig>() : nullptr;
  // A prefab that does not load, a failed instantiation and a figure without RagdollConfig all end
  // here.
  if (!rc) {
    std::fprintf(stderr, "ragdoll: cannot build Player/PlayerRagdoll: %s\n", engine::Resources::LastError().c_str());
    return 1;
  }
  rc->UpdateJoinDriverStand();
  engine::Node* skeleton = figure->Find("Skeleton");

  std::unique_ptr<desktop::DesktopWindow> window;
  if (o.window) {
    std::string error;
    desktop::WindowOptions wo;
    wo.audio = false;
    wo.title = "Stepfight ragdoll";
    window = desktop::DesktopWindow::Open(wo, &error);
    // Without a window the pointer stays null, and the checks on it below make the run headless.
    if (!window) engine::log::Warning("ragdoll: no window (" + error + "); running headless");
  }

  // Neither helper checks for null: every part from 0 to kPartCount - 1 needs a joint, and a
  // Rigidbody on that joint's node.
  auto part = [&](Parts p) -> engine::Node& { return rc->GetPhyJoins(p)->GetNode(); };
  auto body = [&](Parts p) -> engine::physics::Rigidbody& {
    return *part(p).GetComponent<engine::physics::Rigidbody>();
  };
  bool pushed = false, sound = true;
  float fastest = 0.f, lowestStandingHead = 1e9f;
  int nextReport = 1;
  for (int f = 1; f <= frames; ++f) {
    const float t = static_cast<float>(f) * o.dt;
    if (skeleton && !pushed) Animate(*skeleton, t);
    if (!pushed && t >= o.pushAt) {
      // Death: limp drives, free of the anchor, one push back and up.
      pushed = true;
      rc->UpdateJoinDriverLay();
      // The root joint is switched off before the force is added, so it no longer holds the
      // figure. With perpendicular unit axes the force is about 141 long, equally up and back.
      rc->GetPhyJoins(Parts::Root)->SetEnabled(false);
      engine::Node& root = part(Parts::Root);
      body(Parts::Root).AddForce(100.f * (root.Up() - root.Forward()));
    }
    // Closing the window ends the loop early, but the summary is still printed from what was
    // measured.
    if (window && !window->PumpEvents(&app)) break;
    app.Step(o.dt);
    if (window) {
      window->Render();
      window->Present();
    }
    float frameFastest = 0.f;
    for (int i = 0; i < RagdollConfig::kPartCount; ++i) {
      const auto p = static_cast<Parts>(i);
      // Once false, sound never becomes true again. This test is needed beside the maximum below:
      // std::max keeps its first argument when the second is NaN, so a NaN speed would not show
      // there.
      if (!Finite(part(p).Position()) || !Finite(body(p).Velocity())) sound = false;
      frameFastest = std::max(frameFastest, glm::length(body(p).Velocity()));
    }
    fastest = std::max(fastest, frameFastest);
    const glm::vec3 head = part(Parts::Head).Position();
    if (!pushed) lowestStandingHead = std::min(lowestStandingHead, head.y);
    // The small tolerance keeps float rounding from delaying a report by a frame when t lands just
    // under a whole second.
    if (t + 1e-4f >= static_cast<float>(nextReport)) {
      ++nextReport;
      nlohmann::ordered_json line = {
          {"t", std::round(t * 100.f) / 100.f},
          {"phase", pushed ? "down" : "stand"},
          {"head", {head.x, head.y, head.z}},
          {"bodyTilt", engine::Angle(part(Parts::Body).Rotation(), glm::quat(1, 0, 0, 0))},
          {"maxSpeed", frameFastest}};
      std::printf("%s\n", line.dump().c_str());
    }
  }
  if (window && !o.screenshot.empty()) window->SaveScreenshot(o.screenshot);
  // The limit applies to the fastest part over all frames, including the fall; the rest speed
  // below is only reported.
  if (fastest > 60.f) sound = false;
  float restSpeed = 0.f;
  for (int i = 0; i < RagdollConfig::kPartCount; ++i)
    restSpeed = std::max(restSpeed, glm::length(body(static_cast<Parts>(i)).Velocity()));
  // If no standing frame was measured, the minimum still holds its 1e9 start value and is written
  // as 0.
  nlohmann::ordered_json summary = {{"result", sound ? "ok" : "unsound"},
                                    {"standingHeadMin", lowestStandingHead < 1e9f ? lowestStandingHead : 0.f},
                                    {"finalHeadY", part(Parts::Head).Position().y},
                                    {"maxSpeed", fastest},
                                    {"restSpeed", restSpeed},
                                    {"pushed", pushed}};
  std::printf("%s\n", summary.dump().c_str());
  return sound ? 0 : 1;
}

}  // namespace stepfight
