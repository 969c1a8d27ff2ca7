// Deeply nested files are a load error naming the file, never a stack overflow.
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "engine/core/Prefab.h"

using namespace engine;

namespace {

// A chain of `levels` nodes, each the only child of the one before; the innermost may nest `inner`.
std::string Chain(int levels, const std::string& inner = "") {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"name":"N","children":[)";
    close += "]}";
  }
  return open + inner + close;
}

struct DeepCase {
  const char* name;
  std::string text;
  bool loads;
  std::string error;  // a fragment of LastError when it does not
};

class DepthTest : public restest::ResourcesFixture {};

}  // namespace

TEST_F(DepthTest, PrefabsAndScenesNestedTooDeeplyAreLoadErrors) {
  const DeepCase cases[] = {
      {"Ok100", Chain(99, R"({"name":"Leaf"})"), true, ""},
      {"Ok128", Chain(127, R"({"name":"Leaf"})"), true, ""},
      {"Nodes129", Chain(128, R"({"name":"Leaf"})"), false, "nodes nested deeper than 128 levels"},
      {"Json5k", Chain(5000), false, "Deep/Json5k.json: nested deeper than 512 levels"},
      {"Json100k", std::string(100000, '[') + std::string(100000, ']'), false,
       "Deep/Json100k.json: nested deeper than 512 levels"},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(std::string("Deep/") + c.name + ".json", c.text);
    auto prefab = Resources::Load<Prefab>(std::string("Deep/") + c.name);
    EXPECT_EQ(prefab != nullptr, c.loads) << Resources::LastError();
    if (!c.loads) {
      EXPECT_NE(Resources::LastError().find(c.error), std::string::npos) << Resources::LastError().substr(0, 300);
      EXPECT_NE(Resources::LastError().find(std::string("Deep/") + c.name + ".json"), std::string::npos);
    }
    // The same text as a scene.
    Write(std::string("Scenes/") + c.name + ".json", R"({"nodes":[)" + c.text + "]}");
    auto sceneAsset = Resources::Load<SceneAsset>(std::string("Scenes/") + c.name);
    EXPECT_EQ(sceneAsset != nullptr, c.loads) << Resources::LastError().substr(0, 300);
  }
}

TEST_F(DepthTest, NestedPrefabsCountTowardsTheBound) {
  // Each file is shallow; together they go past the bound.
  Write("Deep/C.json", Chain(60, R"({"name":"Leaf"})"));
  Write("Deep/B.json", Chain(60, R"({"prefab":"Deep/C"})"));
  Write("Deep/A.json", Chain(60, R"({"prefab":"Deep/B"})"));
  Write("Deep/Two.json", Chain(60, R"({"prefab":"Deep/C"})"));
  EXPECT_TRUE(Resources::Load<Prefab>("Deep/Two")) << Resources::LastError();
  EXPECT_FALSE(Resources::Load<Prefab>("Deep/A"));
  EXPECT_NE(Resources::LastError().find("nodes nested deeper than 128 levels"), std::string::npos)
      << Resources::LastError().substr(0, 300);
}
