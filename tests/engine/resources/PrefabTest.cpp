/*
 * Checks how prefab files turn into node trees, from loading through instantiation to the errors
 * that malformed files give. The cases use asset files or write their own JSON below the scratch
 * root, load it through Resources, and then put a tree in the current scene with Instantiate or
 * call Build directly. What comes out is compared by pose, by component, by the identity of
 * resolved references and by the hook order that the test components record in Events. A table of
 * malformed files drives one parameterised test, which expects a null result, an error text and a
 * matching log line for each row.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "Fixture.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"

using namespace engine;
using namespace restest;

namespace {

// Compares each axis with a tolerance of 1e-4, since angles and world poses come back with
// rounding from the rotation maths.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

class PrefabTest : public ResourcesFixture {};

}  // namespace

TEST_F(PrefabTest, BuildsTreeWithTransformsAndResolvesNodeAndComponentRefs) {
  auto prefab = Resources::Load<Prefab>("Prefabs/Panel");
  ASSERT_TRUE(prefab) << Resources::LastError();
  Node* panel = Instantiate(prefab);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Name(), "Panel");

  Node* top = panel->Find("Top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Tag(), "Hud");
  EXPECT_TRUE(Near(top->LocalPosition(), {1, 2, 3}));
  EXPECT_TRUE(Near(top->LocalEulerAngles(), {0, 90, 0}));
  EXPECT_TRUE(Near(top->LocalScale(), {2, 2, 2}));
  EXPECT_FALSE(panel->Find("Top/Combo")->ActiveSelf());

  Node* score = panel->Find("Top/Combo/Score");
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(score->Components().size(), 2u);
  // TestRect is registered under the name "RectTransform", so this cast finds the layout
  // component. It has to sit in slot 0, with the probe after it.
  auto* rect = dynamic_cast<TestRect*>(score->Components()[0].get());
  ASSERT_NE(rect, nullptr) << "the rect comes first";
  EXPECT_EQ(rect->size, glm::vec2(100, 50));
  auto* probe = score->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->label, "score");
  EXPECT_EQ(probe->count, 3);
  // 128/255 is about 0.50196, which differs from 0.5 by far more than the tolerance, so an alpha
  // rounded to one half would fail.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(probe->tint, glm::vec4(1, 0, 0, 128.f / 255.f), 1e-4f)));

  auto* linker = panel->GetComponent<Linker>();
  ASSERT_NE(linker, nullptr);
  // Pointers are compared, not names: the reference must lead to the very node in this tree.
  EXPECT_EQ(linker->target.Get(), score);
  EXPECT_EQ(linker->probe.Get(), probe);
  EXPECT_EQ(linker->anyProbe.Get(), probe) << "picked by type name, not the first component";
  ASSERT_EQ(linker->list.size(), 2u);
  EXPECT_EQ(linker->list[0].Get(), panel);
  EXPECT_EQ(linker->list[1].Get(), top);
  EXPECT_EQ(linker->viaSetter.Get(), probe) << "a setter sees the resolved reference";
  // Exactly one call: the setter is not run a first time with an empty reference and again once
  // the target is known.
  EXPECT_EQ(linker->setterCalls, 1);
  // Linker sets this flag in Awake from its probe and target, so it is true only if both were
  // resolved before Awake ran.
  EXPECT_TRUE(linker->refsSetInAwake);
}

TEST_F(PrefabTest, DerivedTypesTakeBaseFieldsAndAnswerToTheBaseName) {
  // The root's Linker names C, which appears later in the file, so its references can be resolved
  // only once the children exist. C carries a LoudProbe, while the "component" name asks for a
  // Probe; the match relies on the Base("Probe") given at registration.
  Write("Derived/Loud.json", R"({"name": "R",
    "components": [{"type": "Linker", "anyProbe": {"ref": "C", "component": "Probe"}, "probe": {"ref": "C"}}],
    "children": [{"name": "C", "components": [{"type": "LoudProbe", "label": "loud", "count": 2, "volume": 0.5}]}]})");
  Node* root = Instantiate(Resources::Load<Prefab>("Derived/Loud"));
  ASSERT_NE(root, nullptr) << Resources::LastError();
  auto* loud = root->Find("C")->GetComponent<LoudProbe>();
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->label, "loud");
  EXPECT_EQ(loud->count, 2);
  EXPECT_FLOAT_EQ(loud->volume, 0.5f);
  auto* linker = root->GetComponent<Linker>();
  // Both forms of reference lead to the same object: one looked up by the base type's registered
  // name, the other by the field's own type, Ref<Probe>.
  EXPECT_EQ(linker->anyProbe.Get(), loud);
  EXPECT_EQ(linker->probe.Get(), loud);

  // The base type does not take the derived type's fields.
  Write("Derived/Wrong.json", R"({"components": [{"type": "Probe", "volume": 1}]})");
  EXPECT_EQ(Resources::Load<Prefab>("Derived/Wrong"), nullptr);
  EXPECT_NE(Resources::LastError().find("Probe.volume: unknown field"), std::string::npos) << Resources::LastError();
}

TEST_F(PrefabTest, EachInstantiateBuildsAFreshTree) {
  auto prefab = Resources::Load<Prefab>("Prefabs/Panel");
  ASSERT_TRUE(prefab);
  Node* a = Instantiate(prefab);
  Node* b = Instantiate(prefab);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  auto* la = a->GetComponent<Linker>();
  auto* lb = b->GetComponent<Linker>();
  // Find starts at each copy's own root, so a reference left pointing into the other copy, or into
  // the loaded prefab, would not match.
  EXPECT_EQ(la->target.Get(), a->Find("Top/Combo/Score"));
  EXPECT_EQ(lb->target.Get(), b->Find("Top/Combo/Score")) << "references point into their own copy";

  // Nested prefabs and their overrides, built again from the same file.
  auto shelf = Resources::Load<Prefab>("Nested/Shelf");
  ASSERT_TRUE(shelf) << Resources::LastError();
  Node* first = Instantiate(shelf);
  Node* second = Instantiate(shelf);
  ASSERT_TRUE(first && second);
  for (Node* root : {first, second}) {
    Node& right = root->Child(1);
    EXPECT_FALSE(right.ActiveSelf());
    // The Linker sits on the right child but points below the left one, so this also shows that a
    // reference between siblings stays inside its own shelf.
    EXPECT_EQ(right.GetComponent<Linker>()->target.Get(), root->Child(0).Find("Gem"));
  }

  // A document that cannot be built fails every time, not only the first.
  const Prefab bad("Test/Bad", "Bad.json", nlohmann::json::parse(R"({"components": [{"type": "Probe", "nope": 1}]})"));
  // The prefab is made straight from parsed JSON without going through Resources, so the LoadError
  // reaches the test instead of turning into a null result. The constructor accepts the bad
  // document; only Build reports it, and the second round shows that the first failure leaves
  // nothing behind that would let a later build pass.
  for (int i = 0; i < 2; ++i) EXPECT_THROW(bad.Build(), LoadError);
}

TEST_F(PrefabTest, NestedPrefabsTakeOverridesAndAdditions) {
  auto shelf = Resources::Load<Prefab>("Nested/Shelf");
  ASSERT_TRUE(shelf) << Resources::LastError();
  Node* root = Instantiate(shelf);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->ChildCount(), 2u);
  Node& left = root->Child(0);
  Node& right = root->Child(1);
  EXPECT_EQ(left.Name(), "Left");
  EXPECT_EQ(right.Name(), "Right");
  EXPECT_TRUE(Near(left.LocalPosition(), {-1, 0, 0}));
  EXPECT_TRUE(Near(right.LocalPosition(), {0, 5, 0})) << "no override keeps the nested prefab's own";
  EXPECT_TRUE(left.ActiveSelf());
  EXPECT_FALSE(right.ActiveSelf());
  EXPECT_EQ(left.GetComponent<Probe>()->label, "item");
  ASSERT_NE(left.Find("Gem"), nullptr);
  // Both children have a Gem of the same name, but each must own a separate node.
  EXPECT_NE(left.Find("Gem"), right.Find("Gem"));

  // Additions on the nested node: a component referring across the outer file, an extra child.
  auto* linker = right.GetComponent<Linker>();
  ASSERT_NE(linker, nullptr);
  EXPECT_EQ(linker->target.Get(), left.Find("Gem"));
  // The probe comes from the nested prefab and the Linker from the outer file, so an added
  // component can refer to one the nested node already had.
  EXPECT_EQ(linker->probe.Get(), right.GetComponent<Probe>());
  ASSERT_EQ(right.ChildCount(), 2u);
  // An added child goes behind the nested prefab's own, which keeps index 0.
  EXPECT_EQ(right.Child(1).Name(), "Extra");
}

TEST_F(PrefabTest, NestedPrefabCyclesAreLoadErrors) {
  for (const char* path : {"Cycle/A", "Cycle/Self"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Resources::Load<Prefab>(path), nullptr);
    EXPECT_NE(Resources::LastError().find("prefab cycle"), std::string::npos) << Resources::LastError();
    EXPECT_NE(Resources::LastError().find(std::string(path) + ".json"), std::string::npos) << Resources::LastError();
  }
  // LastError still holds the text from the last round of the loop, so "Cycle/Self" has to stay
  // the last path in the list.
  EXPECT_NE(Resources::LastError().find("Cycle/Self -> Cycle/Self"), std::string::npos);
  EXPECT_TRUE(logs.Contains("prefab cycle"));
}

TEST_F(PrefabTest, InstantiateRunsAwakeAndEnableBeforeReturningStartOnNextFrame) {
  auto prefab = Resources::Load<Prefab>("Prefabs/Hooks");
  ASSERT_TRUE(prefab);
  EXPECT_TRUE(Events().empty()) << "loading runs no hooks";
  Node* root = Instantiate(prefab);
  ASSERT_NE(root, nullptr);
  // Awake and OnEnable come in pairs, node by node, not in two passes over the tree. B is missing
  // because its node is inactive; C has only Awake because its node is active while its component
  // is disabled.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Root.Awake", "Root.OnEnable", "A.Awake", "A.OnEnable", "C.Awake"}));
  EXPECT_TRUE(root->GetComponent<Linker>()->refsSetInAwake);
  Events().clear();
  app.Step(0.02f);
  // Start is held back for B and C too, as neither has been enabled yet.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Root.Start", "A.Start"}));
  Events().clear();
  root->Find("B")->SetActive(true);
  root->Find("C")->GetComponent<Probe>()->SetEnabled(true);
  // B wakes for the first time here and gets both hooks. C had its Awake during Instantiate, so
  // enabling it adds only OnEnable. Both run inside the calls above, without a frame step.
  EXPECT_EQ(Events(), (std::vector<std::string>{"B.Awake", "B.OnEnable", "C.OnEnable"}));
}

TEST_F(PrefabTest, InstantiateUnderParentKeepsLocalPoseOrPlacesInWorld) {
  auto prefab = Resources::Load<Prefab>("Prefabs/Hooks");
  ASSERT_TRUE(prefab);
  Node& parent = scene.CreateNode("Parent");
  // The parent is moved and turned so that local and world poses differ; with a parent at the
  // origin the two ways of instantiating could not be told apart.
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalEulerAngles({0, 90, 0});

  Node* local = Instantiate(prefab, &parent);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->Parent(), &parent);
  // The prefab's own position is kept relative to the parent. In the world the node stands at (10,
  // 1, 0), as a turn about Y leaves (0, 1, 0) unchanged.
  EXPECT_TRUE(Near(local->LocalPosition(), {0, 1, 0}));

  // glm::quat takes w first, so (1, 0, 0, 0) is no rotation. The pose is meant in world space: the
  // local pose has to cancel the parent's offset of 10 along x and its turn of 90 degrees for the
  // checks below to hold.
  Node* placed = Instantiate(*prefab, glm::vec3(3, 4, 5), glm::quat(1, 0, 0, 0), &parent);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->Parent(), &parent);
  EXPECT_TRUE(Near(placed->Position(), {3, 4, 5}));
  EXPECT_TRUE(Near(placed->EulerAngles(), {0, 0, 0}));

  Node* root = Instantiate(prefab);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent(), nullptr);
  // Without a parent the new node becomes a root and is appended behind the existing ones.
  EXPECT_EQ(scene.Roots().back().get(), root);
}

TEST_F(PrefabTest, InstantiateOfNothingOrWithoutSceneGivesNull) {
  EXPECT_EQ(Instantiate(std::shared_ptr<Prefab>()), nullptr);
  auto prefab = Resources::Load<Prefab>("Prefabs/Hooks");
  ASSERT_TRUE(prefab);
  Scene* current = Scene::Current();
  // The old pointer is kept and put back below, because the current scene is shared state that
  // outlasts this call.
  Scene::SetCurrent(nullptr);
  EXPECT_EQ(Instantiate(prefab), nullptr);
  Scene::SetCurrent(current);
  // Neither refused call may have woken a component on the way to returning null.
  EXPECT_TRUE(Events().empty());
}

// ---- malformed files -----------------------------------------------------------

namespace {

// Picks the asset type a row's file is loaded as, Prefab or SceneAsset.
enum class Kind { Prefab, Scene };

// The name serves three times: as file stem below Bad/, as load path and as the suffix of the
// test's name. It must therefore be unique and hold only letters, digits and underscores, which is
// what GoogleTest accepts.
struct BadCase {
  const char* name;
  Kind kind;
  const char* content;
  const char* expected;  // fragment of the error text (after the file name)
};

// Messages place the fault by node path, then by component index or by type and field, as in "R/C:
// Probe.labl". The number rows sit just past what a field takes: 2.9 has a fraction, 3000000000
// exceeds the 2147483647 of a 32-bit int, and mode 7 lies outside Off, On and Auto, which are 0 to
// 2. The bad_nested row loads the file of the unknown_type row, so renaming that one means
// changing both.
const BadCase kBadCases[] = {
    {"unknown_type", Kind::Prefab, R"({"components": [{"type": "Nope"}]})",
     "unknown_type: components[0]: unknown component type \"Nope\""},
    {"component_without_type", Kind::Prefab, R"({"components": [{"label": "x"}]})", "components[0]: expected {\"type\""},
    {"unknown_field", Kind::Prefab, R"({"name": "R", "children": [{"name": "C", "components": [{"type": "Probe", "labl": "x"}]}]})",
     "R/C: Probe.labl: unknown field"},
    {"bad_field_value", Kind::Prefab, R"({"components": [{"type": "Probe", "count": "three"}]})", "Probe.count: "},
    {"fraction_in_whole_number", Kind::Prefab, R"({"components": [{"type": "Probe", "count": 2.9}]})",
     "Probe.count: expected a whole number, not 2.9"},
    {"whole_number_out_of_range", Kind::Prefab, R"({"components": [{"type": "Probe", "count": 3000000000}]})",
     "Probe.count: 3000000000 is out of range"},
    {"enum_value_outside_its_values", Kind::Prefab, R"({"components": [{"type": "Probe", "mode": 7}]})",
     "Probe.mode: 7 is not one of the field's values"},
    {"enum_value_negative", Kind::Prefab, R"({"components": [{"type": "Probe", "mode": -1}]})",
     "Probe.mode: -1 is not one of the field's values"},
    {"enum_value_fraction", Kind::Prefab, R"({"components": [{"type": "Probe", "mode": 1.5}]})",
     "Probe.mode: expected an integer"},
    {"bool_in_real_number", Kind::Prefab, R"({"components": [{"type": "LoudProbe", "volume": true}]})",
     "LoudProbe.volume: expected a number, not true"},
    {"bad_colour", Kind::Prefab, R"({"components": [{"type": "Probe", "tint": [1, 2]}]})",
     "Probe.tint: expected [r, g, b] or [r, g, b, a]"},
    {"bad_position", Kind::Prefab, R"({"name": "R", "children": [{"name": "C", "position": [1, 2]}]})",
     "R/C: position: expected [x, y, z]"},
    {"bad_active", Kind::Prefab, R"({"active": 1})", "active: expected true or false"},
    {"bad_enabled", Kind::Prefab, R"({"components": [{"type": "Probe", "enabled": "no"}]})",
     "Probe.enabled: expected true or false"},
    {"unknown_node_key", Kind::Prefab, R"({"colour": 1})", "unknown node key \"colour\""},
    {"children_not_array", Kind::Prefab, R"({"children": {}})", "children: expected an array"},
    {"not_an_object", Kind::Prefab, R"([1, 2])", "expected a node object"},
    {"syntax", Kind::Prefab, R"({"name": "X", )", "parse_error"},
    {"missing_ref_node", Kind::Prefab, R"({"components": [{"type": "Linker", "target": {"ref": "No/Node"}}]})",
     "Linker.target: no node at \"No/Node\""},
    {"ref_without_component", Kind::Prefab, R"({"components": [{"type": "Linker", "probe": {"ref": ""}}]})",
     "Linker.probe: node \"\" has no component"},
    {"ref_failing_after_the_build_names_its_own_node", Kind::Prefab,
     R"({"name": "R", "children": [{"name": "C", "components": [{"type": "Linker", "probe": {"ref": ""}}]},
                                   {"name": "D", "components": [{"type": "Probe"}]}]})",
     "R/C: Linker.probe: node \"\" has no component"},
    {"ref_unknown_component_type", Kind::Prefab,
     R"({"components": [{"type": "Linker", "anyProbe": {"ref": "", "component": "Nope"}}]})",
     "Linker.anyProbe: unknown component type \"Nope\""},
    {"ref_named_component_absent", Kind::Prefab,
     R"({"components": [{"type": "Linker", "anyProbe": {"ref": "", "component": "Probe"}}]})",
     "Linker.anyProbe: node \"\" has no Probe"},
    {"ref_not_object", Kind::Prefab, R"({"components": [{"type": "Linker", "target": "Top"}]})",
     "Linker.target: expected {\"ref\""},
    {"rect_unknown_field", Kind::Prefab, R"({"rect": {"sise": [1, 2]}})", "RectTransform.sise: unknown field"},
    {"missing_nested", Kind::Prefab, R"({"children": [{"prefab": "Nowhere/Thing"}]})",
     "missing_nested/Thing: prefab \"Nowhere/Thing\" not found"},
    {"bad_nested", Kind::Prefab, R"({"children": [{"prefab": "Bad/unknown_type"}]})",
     "failed to load: Bad/unknown_type.json: "},
    {"scene_nodes_not_array", Kind::Scene, R"({"nodes": {}})", "nodes: expected an array"},
    {"scene_unknown_key", Kind::Scene, R"({"roots": []})", "unknown key \"roots\""},
    {"scene_bad_node", Kind::Scene, R"({"nodes": [{"name": "Boot", "components": [{"type": "Nope"}]}]})",
     "Boot: components[0]: unknown component type \"Nope\""},
};

// Each row runs as its own test with a fresh scratch folder, so one row's files and log lines do
// not reach the next.
class BadFileTest : public ResourcesFixture, public ::testing::WithParamInterface<BadCase> {};

}  // namespace

TEST_P(BadFileTest, IsALoadErrorNamingFileAndField) {
  const BadCase& c = GetParam();
  // Every case file exists (a nested case refers to another).
  for (const BadCase& other : kBadCases) Write(std::string("Bad/") + other.name + ".json", other.content);
  const std::string path = std::string("Bad/") + c.name;
  const bool loaded = c.kind == Kind::Prefab ? Resources::Load<Prefab>(path) != nullptr
                                             : Resources::Load<SceneAsset>(path) != nullptr;
  EXPECT_FALSE(loaded);
  const std::string& error = Resources::LastError();
  // rfind with position 0 tests for a prefix. The error must open with the file that was asked for
  // even if a nested one is at fault: bad_nested starts with "Bad/bad_nested.json: " and names
  // Bad/unknown_type.json further on.
  EXPECT_EQ(error.rfind(path + ".json: ", 0), 0u) << error;
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  EXPECT_TRUE(logs.Has(log::Level::Error, "Asset load error: " + error)) << error;
  // A failed load must leave no entry behind that a later Load could take for a good prefab.
  EXPECT_FALSE(Resources::IsLoaded<Prefab>(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFileTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefabTest, RectWithoutRegisteredLayoutTypeIsALoadError) {
  // An empty registry for this test; swapping keeps every registered type where it lives.
  ComponentRegistry empty;
  // After the swap the local object holds the registered types and the shared instance is empty.
  std::swap(empty, ComponentRegistry::Instance());
  struct Restore {
    ComponentRegistry& saved;
    // Runs on every way out of the test, including an early return. As restore is declared after
    // the registry it refers to, it is destroyed first, so the types go back while that registry
    // still exists.
    ~Restore() { std::swap(saved, ComponentRegistry::Instance()); }
  } restore{empty};
  Write("Rect/WithRect.json", R"({"name": "R", "rect": {}})");
  EXPECT_FALSE(Resources::Load<Prefab>("Rect/WithRect"));
  EXPECT_NE(Resources::LastError().find("Rect/WithRect.json: R: rect: component type \"RectTransform\" is not registered"),
            std::string::npos)
      << Resources::LastError();
}

TEST_F(PrefabTest, WholeNumbersWrittenAsRealsAndNamedEnumValuesLoad) {
  // 4.0 has no fraction and fits the int field, unlike the 2.9 in the table above; mode 2 is Auto,
  // counting Off as 0.
  Write("Good/Numbers.json", R"({"components": [{"type": "Probe", "count": 4.0, "mode": 2}]})");
  auto prefab = Resources::Load<Prefab>("Good/Numbers");
  ASSERT_TRUE(prefab) << Resources::LastError();
  auto tree = prefab->Build();
  const Probe* probe = tree->GetComponent<Probe>();
  EXPECT_EQ(probe->count, 4);
  EXPECT_EQ(probe->mode, Probe::Mode::Auto);
}
