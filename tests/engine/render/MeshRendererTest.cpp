// Mesh renderers, lights and the environment as prefabs author them, and which renderers draw.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TempDir.h"

using engine::render::MeshKind;
using engine::render::MeshRenderer;

namespace {

// The only resource root is a temporary folder, and the component types are registered before a
// prefab is loaded. Members are destroyed in reverse order, so the folder outlives the app.
class MeshRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::render::RegisterRenderTypes();
    engine::Resources::SetRoots({dir.Path()});
    dir.Write("Materials/Red.json", R"({"color": [1, 0, 0]})");
  }
  // Wraps component JSON in a one-node prefab. The text goes straight into the array, so several
  // objects separated by commas work too, as the environment test uses.
  std::shared_ptr<engine::Prefab> Load(const std::string& components) {
    dir.Write("Prefabs/P.json", R"({"name": "P", "components": [)" + components + "]}");
    // Each call rewrites the same path; without emptying the cache, the prefab of the previous
    // call would come back.
    engine::Resources::UnloadAll();
    return engine::Resources::Load<engine::Prefab>("Prefabs/P");
  }

  sftest::TempDir dir;
  engine::log::Capture logs;
  engine::App app;
};

TEST_F(MeshRendererTest, AuthoredMeshKindsMaterialsAndColours) {
  struct Case {
    const char* json;
    MeshKind mesh;
    glm::vec4 color;
  };
  // The rows cover the default white cube, mesh names in either letter case, a colour taken from
  // the material, an authored colour that overrides it, colours as a list or as hex, and a null
  // material, which counts as none.
  const Case cases[] = {
      {R"({"type": "MeshRenderer"})", MeshKind::Cube, {1, 1, 1, 1}},
      {R"({"type": "MeshRenderer", "mesh": "capsule", "material": "Materials/Red"})", MeshKind::Capsule, {1, 0, 0, 1}},
      {R"({"type": "MeshRenderer", "mesh": "Sphere", "color": [0, 0, 1]})", MeshKind::Sphere, {0, 0, 1, 1}},
      {R"({"type": "SkinnedMeshRenderer", "mesh": "quad", "material": "Materials/Red", "color": "#00FF00"})",
       MeshKind::Quad, {0, 1, 0, 1}},
      {R"({"type": "MeshRenderer", "mesh": "plane", "material": null})", MeshKind::Plane, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto prefab = Load(c.json);
    ASSERT_TRUE(prefab) << engine::Resources::LastError();
    engine::Node* n = engine::Instantiate(prefab);
    // The skinned row must be found through the same type, so SkinnedMeshRenderer has to answer as
    // a MeshRenderer.
    auto* r = n->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, c.mesh);
    EXPECT_EQ(r->DrawColor(), c.color);
    // Removes this row's node before the next prefab is instantiated.
    engine::DestroyImmediate(*n);
  }
  // An authored colour made an own copy: the shared material keeps its red.
  EXPECT_EQ(engine::Resources::Load<engine::Material>("Materials/Red")->Color(), glm::vec4(1, 0, 0, 1));
}

TEST_F(MeshRendererTest, BadMeshNamesAreLoadErrorsNamingTheFile) {
  // The first two are JSON strings, one unknown and one empty; the last two are a bare number and
  // a bare boolean, so both wrong names and wrong types are covered.
  for (const char* mesh : {R"("teapot")", R"("")", "1", "true"}) {
    SCOPED_TRACE(mesh);
    EXPECT_FALSE(Load(std::string(R"({"type": "MeshRenderer", "mesh": )") + mesh + "}"));
    EXPECT_NE(engine::Resources::LastError().find("P.json"), std::string::npos) << engine::Resources::LastError();
    EXPECT_NE(engine::Resources::LastError().find("mesh"), std::string::npos) << engine::Resources::LastError();
  }
}

TEST_F(MeshRendererTest, BadMaterialsAreLoadErrorsNamingTheField) {
  for (const char* material : {R"("Materials/Nope")", "3"}) {
    SCOPED_TRACE(material);
    // A material that can't be found fails the whole prefab instead of falling back to white, and
    // the error names the field that asked for it.
    EXPECT_FALSE(Load(std::string(R"({"type": "MeshRenderer", "material": )") + material + "}"));
    EXPECT_NE(engine::Resources::LastError().find("material"), std::string::npos) << engine::Resources::LastError();
  }
}

TEST_F(MeshRendererTest, OnlyEnabledRenderersOnActiveNodesDraw) {
  engine::Scene& scene = app.GetScene();
  auto& shown = scene.CreateNode("Shown").AddComponent<MeshRenderer>();
  auto& disabled = scene.CreateNode("Disabled").AddComponent<MeshRenderer>();
  engine::Node& parent = scene.CreateNode("Parent");
  auto& underHidden = scene.CreateNode("Child", &parent).AddComponent<MeshRenderer>();
  engine::Node& gone = scene.CreateNode("Gone");
  // Destroyed further down without ever being hidden, so the list must also drop renderers whose
  // node is gone.
  gone.AddComponent<MeshRenderer>();
  disabled.SetEnabled(false);
  parent.SetActive(false);
  engine::DestroyImmediate(gone);
  // Each of the other three is left out for its own reason: a disabled component, an inactive
  // parent, a destroyed node.
  EXPECT_EQ(MeshRenderer::All(), std::vector<MeshRenderer*>{&shown});
  parent.SetActive(true);
  disabled.SetEnabled(true);
  // The list follows the order in which renderers became active, not the order of creation: the
  // child returns with its parent before the disabled one is enabled, although it was created
  // later.
  EXPECT_EQ(MeshRenderer::All(), (std::vector<MeshRenderer*>{&shown, &underHidden, &disabled}));
}

TEST_F(MeshRendererTest, EnvironmentAppliesFogAndAmbientWhenEnabled) {
  auto prefab = Load(R"({"type": "Environment", "fog": true, "fogColor": [0.2, 0.3, 0.4],
                         "fogStart": 5, "fogEnd": 40, "ambientLight": [0.1, 0.1, 0.1]},
                        {"type": "Light", "intensity": 0.5})");
  ASSERT_TRUE(prefab) << engine::Resources::LastError();
  using engine::render::RenderSettings;
  // The settings are shared and may already have fog on, so it is cleared first; the true below
  // can then only come from instantiating the prefab.
  RenderSettings::Current().fog = false;
  engine::Node* n = engine::Instantiate(prefab);
  EXPECT_TRUE(RenderSettings::Current().fog);
  // Authored colours have three components, and the missing alpha is filled in as 1.
  EXPECT_EQ(RenderSettings::Current().fogColor, glm::vec4(0.2f, 0.3f, 0.4f, 1.f));
  EXPECT_EQ(RenderSettings::Current().fogStart, 5.f);
  EXPECT_EQ(RenderSettings::Current().fogEnd, 40.f);
  EXPECT_EQ(RenderSettings::Current().ambientLight, glm::vec4(0.1f, 0.1f, 0.1f, 1.f));
  ASSERT_EQ(engine::render::Light::Main(), n->GetComponent<engine::render::Light>());
  EXPECT_EQ(engine::render::Light::Main()->intensity, 0.5f);
  // Hiding the node must also take its light out of the choice of main light.
  n->SetActive(false);
  EXPECT_EQ(engine::render::Light::Main(), nullptr);
}

}  // namespace
