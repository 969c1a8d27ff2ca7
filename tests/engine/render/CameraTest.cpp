// Camera projection between world and screen, and which camera is the main one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "engine/ui/Screen.h"

using engine::render::Camera;

namespace {

// SetUp tags the camera's node as the main camera and leaves its pose alone, so tests that don't
// move it look from the origin along +z. The expected pixels assume a 1080 × 1920 screen. Both
// pointers are borrowed from the scene and dangle once the node is destroyed.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node = &scene.CreateNode("Main Camera");
    node->SetTag("MainCamera");
    camera = &node->AddComponent<Camera>();
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::Node* node = nullptr;
  Camera* camera = nullptr;
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, PerspectiveProjectionMapsTheViewToTheScreen) {
  // Half the view height at distance 1, about 0.577. At distance 10 the view reaches 5.77 up and,
  // times the aspect of 0.5625, 3.25 sideways.
  const float t = std::tan(glm::radians(30.f));  // 60° vertical view
  const float aspect = 1080.f / 1920.f;
  struct Case {
    glm::vec3 world;
    glm::vec3 screen;
  };
  // Screen points count pixels from the bottom-left corner with y upwards, and their z carries the
  // distance in front of the camera, which the way back needs.
  const Case cases[] = {
      {{0, 0, 10}, {540, 960, 10}},
      {{0, 10 * t, 10}, {540, 1920, 10}},                  // top edge
      {{-10 * t * aspect, -10 * t, 10}, {0, 0, 10}},        // bottom-left corner
      {{5 * t * aspect, 0, 5}, {1080, 960, 5}},             // right edge, nearer
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, 1e-3f);
  }
}

TEST_F(CameraTest, TheCamerasPoseMovesAndTurnsTheView) {
  node->SetPosition({0, 5, -10});
  node->SetEulerAngles({0, 90, 0});  // now looking along +x
  // The point is 10 units ahead on the turned axis, so it lands in the middle of the view at depth
  // 10.
  ExpectNear(camera->WorldToViewportPoint({10, 5, -10}), {0.5f, 0.5f, 10.f}, 1e-4f);
  // Its right is world -z.
  EXPECT_GT(camera->WorldToViewportPoint({10, 5, -12}).x, 0.5f);
  // An off-centre pixel taken to the world and back tests both directions under a moved and turned
  // camera.
  const glm::vec3 back = camera->ScreenToWorldPoint({100, 300, 7});
  ExpectNear(camera->WorldToScreenPoint(back), {100, 300, 7}, 1e-2f);
}

TEST_F(CameraTest, OrthographicProjectionIgnoresDistance) {
  camera->orthographic = true;
  // This is half the view height: y = 5 is the top edge, and the side edges are at 5 × 0.5625 =
  // 2.8125.
  camera->orthographicSize = 5.f;
  // Both distances must give the same x and y, with only z passing through.
  for (float z : {1.f, 50.f}) {
    ExpectNear(camera->WorldToViewportPoint({0, 5, z}), {0.5f, 1.f, z}, 1e-5f);
    ExpectNear(camera->WorldToViewportPoint({-5 * 1080.f / 1920.f, -5, z}), {0.f, 0.f, z}, 1e-5f);
  }
  ExpectNear(camera->ViewportToWorldPoint({1.f, 0.5f, 3.f}), {5 * 1080.f / 1920.f, 0.f, 3.f}, 1e-5f);
}

TEST_F(CameraTest, ProjectionMatrixAgreesWithTheViewportMapping) {
  const glm::vec3 world{1.f, -2.f, 8.f};
  for (bool ortho : {false, true}) {
    camera->orthographic = ortho;
    glm::vec4 clip = camera->ProjectionMatrix() * camera->WorldToCameraMatrix() * glm::vec4(world, 1.f);
    // Dividing by w applies the perspective; for the orthographic case w is 1 and nothing changes.
    // The result runs from -1 to 1, so (n + 1) / 2 brings it to the viewport's 0 to 1.
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    glm::vec3 vp = camera->WorldToViewportPoint(world);
    EXPECT_NEAR((ndc.x + 1.f) / 2.f, vp.x, 1e-5f) << ortho;
    EXPECT_NEAR((ndc.y + 1.f) / 2.f, vp.y, 1e-5f) << ortho;
    EXPECT_GT(ndc.z, -1.f);
    EXPECT_LT(ndc.z, 1.f);
  }
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTagged) {
  // With two candidates the earlier camera wins. A disabled component and an inactive node each
  // drop out, and enabling the first camera again brings it back.
  EXPECT_EQ(Camera::Main(), camera);
  engine::Node& other = scene.CreateNode("Other");
  other.SetTag("MainCamera");
  Camera* second = &other.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), second);
  other.SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  camera->SetEnabled(true);
  EXPECT_EQ(Camera::Main(), camera);
  // The camera goes with its node, so the camera pointer must not be used from here on.
  engine::DestroyImmediate(*node);
  EXPECT_EQ(Camera::Main(), nullptr);
  EXPECT_TRUE(Camera::AllCameras().empty());
}

}  // namespace
