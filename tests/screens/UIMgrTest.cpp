// The game's screen manager: opening screens by class, closing them, the frame-rate label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenTypes.h"
#include "screens/UIMgr.h"
#include "tests/support/TempDir.h"

using engine::Node;
using engine::Ref;

namespace {

// A screen that notes its hooks in a shared journal.
std::vector<std::string>& Journal() {
  // A function-local static is built on the first call and lives until the program ends, so
  // entries carry over between tests unless SetUp clears them.
  static std::vector<std::string> journal;
  return journal;
}

// Writes each hook's name to the journal, so a test can compare the exact order of calls.
// ClassName gives the name from the type alone, as in Open<ProbeView>(), and TypeName gives the
// same name through a base pointer.
class ProbeView : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "ProbeView"; }
  const char* TypeName() const override { return ClassName(); }
  void Awake() override { Journal().push_back("Awake"); }
  void OnEnable() override { Journal().push_back("OnEnable"); }
  void OnOpen() override {
    Journal().push_back("OnOpen");
    // True when the node is its parent's last child, which is the one in front. It is recorded
    // inside the hook, so it shows that the order was settled before OnOpen ran.
    frontAtOpen = GetNode().SiblingIndex() + 1 == GetNode().Parent()->ChildCount();
  }
  void OnClose() override { Journal().push_back("OnClose"); }
  bool frontAtOpen = false;
};

// A screen class whose layout carries no component of it.
class BareView : public VIewBase {
 public:
  // SetUp writes a layout for this class with a name and no components, so the layout loads but
  // the screen is not found in it.
  static constexpr const char* ClassName() { return "BareView"; }
  const char* TypeName() const override { return ClassName(); }
};

// A screen class with no layout row.
class UnlistedView : public VIewBase {
 public:
  // SetUp adds no preDic row for this name; the error test later adds one that points to an absent
  // layout.
  static constexpr const char* ClassName() { return "UnlistedView"; }
  const char* TypeName() const override { return ClassName(); }
};

class UIMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    RegisterScreenTypes();
    engine::ComponentRegistry::Instance().Register<ProbeView>("ProbeView");
    savedRoots = engine::Resources::Roots();
    std::vector<std::filesystem::path> roots{scratch.Path()};
    roots.insert(roots.end(), savedRoots.begin(), savedRoots.end());
    engine::Resources::SetRoots(roots);
    Write("UI_View/Probe_View.json", R"({"name": "Probe_View",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [30, 40], "offsetMax": [-30, -40]},
      "position": [5, 6, 7], "rotation": [0, 0, 45], "scale": 2,
      "components": [{"type": "ProbeView"}]})");
    Write("UI_View/Bare_View.json", R"({"name": "Bare_View"})");

    Node& canvas = scene.CreateNode("Canvas");
    rootNode = &scene.CreateNode("Root", &canvas);
    Node& label = scene.CreateNode("Fps", &canvas);
    Node& mgrNode = scene.CreateNode("UIMgr");
    mgr = &mgrNode.AddComponent<UIMgr>();
    mgr->root = rootNode;
    mgr->LabelFps = &label.AddComponent<engine::ui::Label>();
    mgr->preDic["ProbeView"] = "Probe_View";
    mgr->preDic["BareView"] = "Bare_View";
  }
  void Write(const std::string& relative, const std::string& content) const { scratch.Write(relative, content); }

  sftest::TempDir scratch;
  std::vector<std::filesystem::path> savedRoots;
  engine::log::Capture logs;
  engine::App app;
  engine::Scene& scene = app.GetScene();
  Node* rootNode = nullptr;
  UIMgr* mgr = nullptr;
};

TEST_F(UIMgrTest, TheLayoutTableNamesTheFiveScreens) {
  // Created directly and not taken from the fixture, whose table already has the two test rows.
  UIMgr fresh;
  const std::map<std::string, std::string> expected{
      {"GameVIew", "Game_View"},         {"Settlement_View", "Settlement_View"}, {"Settings_View", "Settings_View"},
      {"Revive_View", "Revive_View"},    {"Prop_View", "Prop_View"},
  };
  // Comparing whole maps makes an extra row fail as well as a missing or renamed one.
  EXPECT_EQ(fresh.preDic, expected);
  for (const auto& [screen, layout] : expected) {
    EXPECT_TRUE(engine::Resources::Resolve("UI_View/" + layout, {".json"}).has_value()) << layout;
  }
}

TEST_F(UIMgrTest, CreationSetsTheInstanceAndTheFrameRateTarget) {
  EXPECT_EQ(UIMgr::Instance(), mgr);
  // Adding the manager in SetUp set this, after Time::Reset had run.
  EXPECT_EQ(engine::Time::TargetFrameRate(), 1000);
  UIMgr& newer = scene.CreateNode("Newer").AddComponent<UIMgr>();
  EXPECT_EQ(UIMgr::Instance(), &newer);
  engine::DestroyImmediate(newer.GetNode());
  // Destroying the newer manager leaves no instance at all; it does not fall back to the first
  // one, which is still alive.
  EXPECT_EQ(UIMgr::Instance(), nullptr);
}

TEST_F(UIMgrTest, AnOpenedScreenFillsTheRootAndIsBuiltBeforeOpenReturns) {
  ProbeView* view = mgr->Open<ProbeView>();
  ASSERT_NE(view, nullptr);
  // All three hooks have run although no frame was stepped, so a caller can use the screen as soon
  // as Open returns.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake", "OnEnable", "OnOpen"}));
  Node& n = view->GetNode();
  EXPECT_EQ(n.Parent(), rootNode);
  EXPECT_EQ(n.LocalScale(), glm::vec3(1.f));
  EXPECT_EQ(n.LocalPosition(), glm::vec3(0.f));
  EXPECT_NEAR(glm::length(n.LocalEulerAngles()), 0.f, 1e-4f);
  auto* rect = n.GetComponent<engine::ui::RectTransform>();
  // The layout's margins of 30 and 40 are gone; with anchors from 0 to 1, zero offsets make the
  // screen cover its parent.
  EXPECT_EQ(rect->OffsetMin(), glm::vec2(0.f));
  EXPECT_EQ(rect->OffsetMax(), glm::vec2(0.f));
  EXPECT_EQ(mgr->viewDic.at("ProbeView").Get(), view);
  // This is the class name, not the layout name Probe_View.
  EXPECT_EQ(view->GetPreName(), "ProbeView");
}

TEST_F(UIMgrTest, ALaterScreenIsInFrontOfAnEarlierOne) {
  scene.CreateNode("Backdrop", rootNode);
  ProbeView* first = mgr->Open<ProbeView>();
  scene.CreateNode("Decoration", rootNode);  // something added behind the manager's back
  // Decoration is the last child at this point, so the new screen must go behind it in the child
  // list to be in front on screen.
  ProbeView* second = mgr->Open<ProbeView>();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->frontAtOpen);
  EXPECT_TRUE(second->frontAtOpen);
  EXPECT_EQ(second->GetNode().SiblingIndex(), rootNode->ChildCount() - 1);
  EXPECT_LT(first->GetNode().SiblingIndex(), second->GetNode().SiblingIndex());
}

TEST_F(UIMgrTest, OpeningTwiceThenClosingTwiceClosesOnlyTheSecond) {
  // A Ref turns false once its object is destroyed, so it can be tested after the close, where a
  // raw pointer would dangle.
  Ref<ProbeView> first = mgr->Open<ProbeView>();
  Ref<ProbeView> second = mgr->Open<ProbeView>();
  Journal().clear();
  // viewDic keeps one entry per class and the second Open replaced the first. Both calls therefore
  // aim at the second screen, and the first can no longer be closed by class.
  mgr->Close<ProbeView>();
  mgr->Close<ProbeView>();  // same frame: the second screen is already closing
  EXPECT_EQ(Journal(), std::vector<std::string>{"OnClose"});
  // OnClose has already run inside Close; the screen itself is gone after this step.
  app.Step(0.016f);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  mgr->Close<ProbeView>();  // a later frame: the entry names a destroyed screen
  app.Step(0.016f);
  EXPECT_TRUE(first);
  EXPECT_EQ(Journal(), std::vector<std::string>{"OnClose"});
  // The entry outlives its screen, so finding the key does not mean that a screen is open; the Ref
  // has to be checked too.
  EXPECT_TRUE(mgr->viewDic.contains("ProbeView"));
}

TEST_F(UIMgrTest, ClosingAClassNeverOpenedDoesNothing) {
  mgr->Close<ProbeView>();
  mgr->Close<UnlistedView>();
  EXPECT_TRUE(mgr->viewDic.empty());
  // Closing a class without an entry is silent, even for UnlistedView, which has no layout row
  // either.
  EXPECT_EQ(logs.Count(engine::log::Level::Error), 0u);
}

TEST_F(UIMgrTest, AScreenThatCannotBeBuiltIsAnErrorAndNothingIsStored) {
  struct Case {
    const char* what;
    std::function<VIewBase*()> open;
    std::string error;
  };
  // The order matters: the first case needs UnlistedView to have no row, and the second adds one
  // to the same manager.
  const Case cases[] = {
      {"no row", [&] { return mgr->Open<UnlistedView>(); }, "UIMgr: no layout for screen UnlistedView"},
      {"no layout", [&] { mgr->preDic["UnlistedView"] = "Missing_View"; return mgr->Open<UnlistedView>(); },
       "UIMgr: cannot load layout UI_View/Missing_View for screen UnlistedView"},
      {"no component", [&] { return mgr->Open<BareView>(); },
       "UIMgr: layout UI_View/Bare_View has no BareView component"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so a matching error can only come from the open that follows.
    logs.Clear();
    EXPECT_EQ(c.open(), nullptr) << c.what;
    EXPECT_TRUE(logs.Has(engine::log::Level::Error, c.error)) << c.what;
  }
  EXPECT_TRUE(mgr->viewDic.empty());
  // The BareView layout does load before the failure, so this also shows that its node is not left
  // under the root.
  EXPECT_EQ(rootNode->ChildCount(), 0u);
}

TEST_F(UIMgrTest, TheFrameRateLabelShowsTheRateRoundedUp) {
  // The rate is 1 / dt rounded up: 1 / 0.016 = 62.5 gives 63, 1 / 0.3 = 3.33 gives 4, and 1 / 2 =
  // 0.5 gives 1.
  const std::pair<float, const char*> cases[] = {
      {0.016f, "fps = 63"}, {0.02f, "fps = 50"}, {0.001f, "fps = 1000"}, {0.3f, "fps = 4"}, {2.f, "fps = 1"},
  };
  for (auto [dt, text] : cases) {
    app.Step(dt);
    EXPECT_EQ(mgr->LabelFps->Text(), text) << dt;
  }
  // A frame time of zero has no rate, so the text is empty.
  EXPECT_EQ(FpsText(0.f), "");
}

}  // namespace
