// The scene renderer in a real window: camera background, material colours under the light and
// ambient, fog, depth, batching by mesh, theme colour swaps and the vibration shake.
#include "WindowFixture.h"

using engine::render::Light;
using engine::render::MeshKind;
using engine::render::RenderSettings;

namespace desktoptest {
namespace {

// Tests share one pattern: set the light and fog, build a small scene, draw a frame, then read
// pixels back and compare them within a small tolerance per channel.
class SceneRenderTest : public WindowTest {
 protected:
  // Middle of the screen in pixels, (270, 480) at 540x960. A mesh straight ahead of the camera
  // covers it.
  glm::vec2 Centre() const { return glm::vec2(engine::Screen::Size()) * 0.5f; }
};

TEST_F(SceneRenderTest, EmptySceneShowsTheCameraBackgroundEverywhere) {
  AddCamera({0.2f, 0.4f, 0.6f, 1.f});
  Frames(2);
  const Frame f = Grab();
  // Fatal checks, because the loop below reads up to pixel (539, 959), the last one of a frame
  // this size.
  ASSERT_EQ(f.width, 540);
  ASSERT_EQ(f.height, 960);
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(539, 959), glm::vec2(270, 480), glm::vec2(10, 900)}) {
    // The background times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    EXPECT_TRUE(Near(f.At(p), {51, 102, 153}, 1)) << f.At(p);
  }
  // Filling the background does not count as a scene draw call.
  EXPECT_EQ(window->SceneDrawCalls(), 0);
}

TEST_F(SceneRenderTest, MaterialColourLitByAmbientAndTheDirectionalLight) {
  struct Case {
    const char* what;
    glm::vec4 ambient;
    bool light;
    float lightYaw;  // 0: shines along +z, onto the faces the camera sees
    float scale;     // expected share of the material colour
  };
  // Ambient and light each scale the material colour. The light's share follows the cosine of its
  // angle to the face: cos 60 is 0.5, so red 0.8 should read 0.8 * 0.5 * 255 = 102. At 180 degrees
  // nothing reaches the face and, with black ambient, it stays black.
  const Case cases[] = {
      {"ambient only, white", {1, 1, 1, 1}, false, 0.f, 1.f},
      {"ambient only, half", {0.5f, 0.5f, 0.5f, 1}, false, 0.f, 0.5f},
      {"light head-on", {0, 0, 0, 1}, true, 0.f, 1.f},
      {"light from behind", {0, 0, 0, 1}, true, 180.f, 0.f},
      {"light at 60 degrees", {0, 0, 0, 1}, true, 60.f, 0.5f},
  };
  AddCamera({0, 0, 0, 1});
  AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, {0.8f, 0.4f, 0.2f, 1.f});
  engine::Node& sun = Scene().CreateNode("Sun");
  auto& light = sun.AddComponent<Light>();
  light.color = {1, 1, 1, 1};
  // One scene serves all cases, so each case sets ambient, light switch and yaw again and nothing
  // carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings::Current().ambientLight = c.ambient;
    light.SetEnabled(c.light);
    sun.SetLocalEulerAngles({0, c.lightYaw, 0});
    Frame1();
    const Rgb want = ToRgb(glm::vec4(0.8f, 0.4f, 0.2f, 1.f) * c.scale);
    EXPECT_TRUE(Near(Grab().At(Centre()), want, 3)) << Grab().At(Centre()) << " want " << want;
  }
}

TEST_F(SceneRenderTest, LinearFogBlendsTowardsTheFogColourWithDistance) {
  struct Case {
    const char* what;
    bool fog;
    float z;  // cube centre; the camera is at z = -10
    glm::vec4 expected;
  };
  const glm::vec4 red{1, 0, 0, 1}, fogColour{0, 1, 0, 1};
  // The share of the cube's own colour is (end - distance) / (end - start), held between 0 and 1.
  // At z = 20 the front face is 29.5 away, past the end at 20, so just the fog colour is left.
  const Case cases[] = {
      {"fog off", false, 20.f, red},
      {"beyond the fog's end", true, 20.f, fogColour},
      {"half way", true, 5.5f, glm::mix(fogColour, red, 0.5f)},  // front face 15 away: (20 - 15) / 10
  };
  // Full white ambient shows the material colour unchanged, so fog alone can alter the pixel.
  RenderSettings::Current().ambientLight = {1, 1, 1, 1};
  RenderSettings::Current().fogColor = fogColour;
  RenderSettings::Current().fogStart = 10.f;
  RenderSettings::Current().fogEnd = 20.f;
  // The background is black, not the fog's green, so a green centre shows a fogged cube and not a
  // missing one.
  AddCamera({0, 0, 0, 1});
  auto& cube = AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, red);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings::Current().fog = c.fog;
    cube.GetNode().SetLocalPosition({0, 0, c.z});
    Frame1();
    EXPECT_TRUE(Near(Grab().At(Centre()), ToRgb(c.expected), 4)) << Grab().At(Centre());
  }
}

TEST_F(SceneRenderTest, NearerSurfacesHideFartherOnesWhateverTheOrder) {
  RenderSettings::Current().ambientLight = {1, 1, 1, 1};
  AddCamera({0, 0, 0, 1});
  AddMesh("Near", MeshKind::Cube, {0, 0, 0}, {0, 0, 1, 1});
  // Added after the cube and scaled up behind it: painted in that order without a depth test, its
  // yellow would cover the blue centre.
  AddMesh("Far", MeshKind::Sphere, {0, 0, 3}, {1, 1, 0, 1}).GetNode().SetLocalScale(glm::vec3(3.f));
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Centre()), {0, 0, 255}, 2)) << Grab().At(Centre());
}

TEST_F(SceneRenderTest, RenderersOfOneMeshKindShareOneDrawCall) {
  RenderSettings::Current().ambientLight = {1, 1, 1, 1};
  AddCamera({0, 0, 0, 1}, {0, 6, -12});
  // Looking down 25 degrees from a height of 6, the view's axis meets y = 0 about 12.9 ahead, near
  // z = 0.9, so the rows behind the first are seen too.
  Scene().Find("Main Camera")->SetLocalEulerAngles({25, 0, 0});
  for (int i = 0; i < 40; ++i) {
    // Four columns and ten rows: i % 4 picks the column and the integer division i / 4 the row.
    // Red and green alternate within the one mesh kind.
    AddMesh("Cube" + std::to_string(i), MeshKind::Cube, {static_cast<float>(i % 4) * 1.2f - 2.f, 0, static_cast<float>(i / 4)},
            i % 2 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1));
  }
  for (int i = 0; i < 5; ++i) AddMesh("Ball" + std::to_string(i), MeshKind::Sphere, {3.f, 0, static_cast<float>(i)}, {0, 0, 1, 1});
  AddMesh("Figure", MeshKind::Capsule, {-3.f, 1, 0}, {1, 1, 1, 1});
  Frame1();
  // 46 renderers of three kinds: cubes, spheres and a capsule. Differing colours must not split a
  // kind's batch.
  EXPECT_EQ(window->SceneDrawCalls(), 3);
  Keep("batched-scene");
  const Frame f = Grab();
  // The call count alone would not reveal a batch drawn in a single colour, so each of the four
  // must cover more than 50 pixels.
  for (Rgb c : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}}) {
    int n = 0;
    f.Centroid(c, 2, &n);
    EXPECT_GT(n, 50) << "colour " << c;
  }
}

TEST_F(SceneRenderTest, AThemeSwapRecoloursTheNextFrame) {
  RenderSettings::Current().ambientLight = {1, 1, 1, 1};
  auto& cam = AddCamera({0.1f, 0.2f, 0.3f, 1.f});
  auto& cube = AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, {1, 0, 0, 1});
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Centre()), {255, 0, 0}, 2));
  // Pixel (5, 5) lies near a corner, clear of the cube, and so shows the background.
  EXPECT_TRUE(Near(Grab().At(5, 5), ToRgb(cam.backgroundColor), 1));
  auto theme = std::make_shared<engine::Material>();
  theme->SetColor({0, 0.5f, 1, 1});
  // The renderer gets another material object instead of a new colour in its old one, so a colour
  // remembered from the first frame would still show red here.
  cube.SetMaterial(theme);
  cam.backgroundColor = {0.9f, 0.8f, 0.1f, 1.f};
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Centre()), {0, 128, 255}, 2)) << Grab().At(Centre());
  EXPECT_TRUE(Near(Grab().At(5, 5), ToRgb(cam.backgroundColor), 1)) << Grab().At(5, 5);
}

TEST_F(SceneRenderTest, AVibrationPulseShakesTheViewForAWhile) {
  RenderSettings::Current().ambientLight = {1, 1, 1, 1};
  AddCamera({0, 0, 0, 1});
  AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, {1, 1, 1, 1});
  Frame1();
  // The white cube's centroid stands for the view's position; its distance from later centroids is
  // the shift in pixels.
  const glm::vec2 still = Grab().Centroid({255, 255, 255}, 2);
  window->Shake(300);
  window->AdvanceShake(0.02f);
  // Taken 0.02 into the pulse, the same point at which the longer pulse is measured below, so the
  // two strengths compare fairly.
  const glm::vec3 shortShake = window->ShakeOffset();
  Frame1();
  const glm::vec2 shaken = Grab().Centroid({255, 255, 255}, 2);
  EXPECT_GT(glm::distance(still, shaken), 1.f) << "the view moved";
  // A longer pulse shakes harder, and every shake dies away.
  window->AdvanceShake(1.f);
  // An exact comparison: the offset has to end at zero, not just become small.
  EXPECT_EQ(window->ShakeOffset(), glm::vec3(0.f));
  window->Shake(1000);
  window->AdvanceShake(0.02f);
  EXPECT_GT(glm::length(window->ShakeOffset()), glm::length(shortShake));
  window->AdvanceShake(1.f);
  Frame1();
  EXPECT_LT(glm::distance(still, Grab().Centroid({255, 255, 255}, 2)), 0.5f);
  // With reduced motion a pulse leaves the view still.
  window->SetReducedMotion(true);
  window->Shake(1000);
  window->AdvanceShake(0.02f);
  // The same pulse and step gave a nonzero offset above, so the zero here comes from the setting
  // and not from the timing.
  EXPECT_EQ(window->ShakeOffset(), glm::vec3(0.f));
}

}  // namespace
}  // namespace desktoptest
