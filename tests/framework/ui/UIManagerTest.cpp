// Opening and closing framework panels on the layer root: layers, reuse, sounds, errors.
#include "Fixture.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "framework/Manager/RecycleManager.h"
#include "framework/Manager/SoundManager.h"
#include "framework/UI/BaseMsgBox.h"
#include "framework/UI/BasePanel.h"
#include "framework/UI/ViewLogin.h"

using engine::Node;
using engine::Ref;
using Orvex::Extends::ExtendInput;
using Orvex::Manager::UI::UIInfo;
using Orvex::Manager::UI::UIManager;
using Orvex::Manager::UI::UiPanel;
using Orvex::Manager::UI::UIType;

namespace {

// Binds a freshly built layer root before a test runs and finds panels by walking the node tree,
// so the tests judge where a panel really hangs. The scene, the captured logs and the preference
// store come from the base fixture.
class UIManagerTest : public fwui::FrameworkUiTest {
 protected:
  // The base goes first: it registers the UI types and adds the scratch root to the asset search,
  // and BuildRoot then loads and instantiates the root layout.
  void SetUp() override {
    FrameworkUiTest::SetUp();
    root = &BuildRoot();
  }
  // Both steps are dereferenced unchecked, so ask only for a type that has a layer on the bound
  // root.
  Node& Layer(UIType type) { return root->GetNode(type)->GetNode(); }
  // The panels hanging on a layer, in order.
  std::vector<BasePanel*> PanelsOn(UIType type) {
    std::vector<BasePanel*> out;
    for (const auto& child : Layer(type).Children()) {
      // Only direct children carrying a BasePanel count; other nodes on the layer are skipped.
      if (BasePanel* p = child->GetComponent<BasePanel>()) out.push_back(p);
    }
    return out;
  }
  // OpenUI's effect is read back from the tree: the panel is the last one on its configured layer.
  // The panel must have an entry in UiCfg, since info is dereferenced unchecked, and a refused
  // open would yield whatever panel was already there, or null on an empty layer.
  BasePanel* Open(UiPanel panel, std::any data = {}) {
    UIManager::Ins().OpenUI(panel, std::move(data));
    auto info = Orvex::Config::UiCfg::GetUIInfo(panel);
    auto on = PanelsOn(info->UiT);
    return on.empty() ? nullptr : on.back();
  }
  // Counts over the whole playback history, so a test that wants the sounds of one step clears the
  // history before it.
  std::size_t PopUps() const {
    const auto& history = engine::audio::AudioDevice::History();
    return static_cast<std::size_t>(std::count_if(history.begin(), history.end(), [](const auto& r) {
      return r.clip == "Sound/PopUp";
    }));
  }

  UIManager& ui = UIManager::Ins();
  // Set in SetUp and pointing into the scene, so a test that clears the scene has to build and
  // store a new root before using Layer again.
  UINodeRoot* root = nullptr;
};

TEST_F(UIManagerTest, APanelIsEnteredOnItsLayerWithItsData) {
  // The payload is wrapped as std::string on purpose: any_cast matches the exact type, and a bare
  // literal would be stored as const char* and make the cast below throw.
  BasePanel* panel = Open(UiPanel::LevelMain, std::string("from boot"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(&panel->GetNode().Parent()->GetComponent<UINode>()->GetNode(), &Layer(UIType::FullScreen));
  EXPECT_EQ(panel->Info().Url, "levelMain");
  EXPECT_EQ(std::any_cast<std::string>(panel->EnterData()), "from boot");
  // Entered: it fills the layer.
  auto* rect = panel->Rect();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->OffsetMin(), glm::vec2(0.f));
  EXPECT_EQ(rect->OffsetMax(), glm::vec2(0.f));
  EXPECT_EQ(panel->GetNode().LocalScale(), glm::vec3(1.f));
  EXPECT_TRUE(PanelsOn(UIType::MsgBox).empty());
}

TEST_F(UIManagerTest, AKeptPanelIsReusedAndADestroyedOneIsMadeAgain) {
  BasePanel* main = Open(UiPanel::LevelMain);
  ASSERT_NE(main, nullptr);
  main->Close();
  // Parked: inactive under the loader's holder in the recycle holder.
  Node* holder = ui.Loader().Root();
  // Closing this panel moves its node instead of destroying it, which is why the raw pointer main
  // stays usable for the rest of the test.
  EXPECT_EQ(main->GetNode().Parent(), holder);
  EXPECT_EQ(holder->Parent(), Orvex::Manager::RecycleManager::Ins().Root());
  EXPECT_FALSE(main->GetNode().ActiveSelf());
  EXPECT_TRUE(PanelsOn(UIType::FullScreen).empty());
  EXPECT_EQ(Open(UiPanel::LevelMain), main);
  EXPECT_TRUE(main->GetNode().ActiveSelf());
  // Reopening takes the panel out of the cache, so one instance cannot be both shown and handed
  // out again.
  EXPECT_FALSE(ui.Loader().HasCached("levelMain"));

  // Held through a Ref because this panel is destroyed on closing: the Ref then reads false, where
  // a raw pointer would dangle.
  Ref<BasePanel> win = Open(UiPanel::GameSucess);
  ASSERT_TRUE(win);
  win->Close();
  // The destruction is carried out with the frame, so one step has to run before the Ref is
  // tested.
  app.Step(0.016f);
  EXPECT_FALSE(win);
  BasePanel* again = Open(UiPanel::GameSucess);
  ASSERT_NE(again, nullptr);
  // Compared with main, which is still alive. The address of the destroyed win would prove
  // nothing, as a new panel may get the same memory.
  EXPECT_NE(again, main);
}

TEST_F(UIManagerTest, ALayerShowsOnePanelAndTheLayersAreIndependent) {
  BasePanel* main = Open(UiPanel::LevelMain);
  BasePanel* box = Open(UiPanel::ViewQuit);
  // GameFail shares the full-screen layer with LevelMain and pushes it out, while ViewQuit sits on
  // the message box layer and is left alone.
  BasePanel* fail = Open(UiPanel::GameFail);
  app.Step(0.016f);
  EXPECT_EQ(PanelsOn(UIType::FullScreen), std::vector<BasePanel*>{fail});
  EXPECT_EQ(PanelsOn(UIType::MsgBox), std::vector<BasePanel*>{box});
  EXPECT_TRUE(ui.Loader().HasCached("levelMain"));
  EXPECT_FALSE(main->GetNode().ActiveSelf());
}

TEST_F(UIManagerTest, AMessageBoxReplacingAMessageBoxPopsUpOnce) {
  Ref<BasePanel> quit = Open(UiPanel::ViewQuit);
  EXPECT_EQ(PopUps(), 1u);
  // Without this the next count would be 2, one for each box opened so far.
  engine::audio::AudioDevice::ClearHistory();
  Ref<BasePanel> setting = Open(UiPanel::ViewSetting);
  // One sound for the swap: the box that opens plays it, and the box it replaces adds none while
  // closing.
  EXPECT_EQ(PopUps(), 1u);
  app.Step(0.016f);
  EXPECT_FALSE(quit);  // closed and destroyed
  EXPECT_EQ(PanelsOn(UIType::MsgBox), std::vector<BasePanel*>{setting.Get()});

  engine::audio::AudioDevice::ClearHistory();
  Open(UiPanel::GameSucess);
  Open(UiPanel::GameFail);
  // Full-screen panels are silent both when opened and when replaced, so the history stays empty
  // and not merely free of pop-up clips.
  EXPECT_TRUE(engine::audio::AudioDevice::History().empty());
}

TEST_F(UIManagerTest, PopUpPlaysOnTheEffectSourceAtEffectVolume) {
  auto* sound = Orvex::Manager::SoundManager::Ince();
  ASSERT_NE(sound, nullptr);
  // Set before the panel opens, because the history records the volume at the moment of playing.
  sound->EffectVolume = 0.7f;
  Open(UiPanel::Debug);
  const auto& history = engine::audio::AudioDevice::History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].source, sound->AudioEffect->GetNode().Path());
  EXPECT_FLOAT_EQ(history[0].volume, 0.7f);
  EXPECT_FALSE(history[0].loop);
}

TEST_F(UIManagerTest, ALayerWithTwoPanelsKeepsOnlyTheNewOne) {
  // Two panels put on the layer by hand, one of each close policy, and two instances of one
  // kept panel: the park takes one of those and the other is destroyed.
  auto place = [&](UiPanel which) {
    // Loading directly goes round OpenUI, so nothing clears the layer first and several panels can
    // pile up. The callback has run by the time Load returns, since the next line already reads
    // the layer.
    UIManager::Ins().Loader().Load(*Orvex::Config::UiCfg::GetUIInfo(which), [&](BasePanel* p) {
      p->GetNode().SetParent(&Layer(UIType::FullScreen));
    });
    return Ref<BasePanel>(PanelsOn(UIType::FullScreen).back());
  };
  Ref<BasePanel> kept = place(UiPanel::LevelMain);
  // The first instance is on the layer and not parked, so the loader has none to reuse and makes a
  // second.
  Ref<BasePanel> keptTwin = place(UiPanel::LevelMain);
  Ref<BasePanel> dropped = place(UiPanel::GameSucess);
  ASSERT_EQ(PanelsOn(UIType::FullScreen).size(), 3u);

  // Opening clears all three: kept is parked, its twin is destroyed because the panel already has
  // a parked instance, and dropped goes by its own close policy. Only the new panel is left.
  BasePanel* fresh = Open(UiPanel::GameFail);
  app.Step(0.016f);
  EXPECT_EQ(PanelsOn(UIType::FullScreen), std::vector<BasePanel*>{fresh});
  EXPECT_FALSE(dropped);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(keptTwin);
  EXPECT_EQ(kept->GetNode().Parent(), ui.Loader().Root());
  // The parked instance is the one that comes back, which shows that the cache holds the survivor
  // and not the destroyed twin.
  EXPECT_EQ(Open(UiPanel::LevelMain), kept.Get());
}

TEST_F(UIManagerTest, AMessageBoxTurnsTouchInputOffWhileShown) {
  BasePanel* box = Open(UiPanel::ViewSetting);
  EXPECT_FALSE(ExtendInput::Enabled());
  EXPECT_NE(dynamic_cast<BaseMsgBox*>(box), nullptr);
  box->Close();
  EXPECT_TRUE(ExtendInput::Enabled());
  // In a swap the order counts: the old box turns touch input on as it leaves, so the new box has
  // to turn it off after that. The other way round, input would be live beneath a shown box.
  Open(UiPanel::ViewQuit);
  Open(UiPanel::Debug);  // replaces the first box: off again after it
  EXPECT_FALSE(ExtendInput::Enabled());
}

TEST_F(UIManagerTest, ABoxUnloadedWhileShownGivesTheTouchInputBack) {
  Ref<BasePanel> parked = Open(UiPanel::Debug);
  // Closed before the next box opens, so that this one is not the shown box when it is destroyed
  // below.
  parked->Close();
  Open(UiPanel::ViewSetting);
  ASSERT_FALSE(ExtendInput::Enabled());
  engine::DestroyImmediate(parked->GetNode());  // a box no longer shown changes nothing
  EXPECT_FALSE(ExtendInput::Enabled());
  // No CloseUI call happens here. The box has to restore the input as it is torn down, or the
  // static flag would stay off with no box left to turn it on.
  scene.Clear(false);  // the scene goes, the shown box with it
  EXPECT_TRUE(ExtendInput::Enabled());
}

TEST_F(UIManagerTest, APanelClosedThisFrameIsNotClosedAgainByTheNextOne) {
  // Counts its exits, so that a second close shows up as 2.
  struct Probe : BasePanel {
    void OnExit() override { ++exits; }
    int exits = 0;
  };
  // Built by hand on the layer, without the loader, so its info has to be supplied as well.
  Node& n = scene.CreateNode("probe", &Layer(UIType::FullScreen));
  auto& probe = n.AddComponent<Probe>();
  probe.SetInfo({UIType::FullScreen, "probe", true, false});
  probe.Close();
  Open(UiPanel::GameFail);  // the probe still hangs on the layer until the frame ends
  // Opening GameFail finds the probe among the layer's panels but has to skip it as already
  // closed; closing it again would run OnExit twice.
  EXPECT_EQ(probe.exits, 1);
}

TEST_F(UIManagerTest, BindingASecondRootKeepsTheFirst) {
  Node* other = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot"));
  ui.BindRoot(other->GetComponent<UINodeRoot>());
  // The second bind is ignored while the first root is alive. Panels therefore keep going to the
  // layers that the helpers of this fixture look at.
  EXPECT_EQ(ui.NodeRoot(), root);
  Open(UiPanel::LevelMain);
  EXPECT_EQ(PanelsOn(UIType::FullScreen).size(), 1u);
}

TEST_F(UIManagerTest, TheDesignSizeIsTheScalersReferenceResolution) {
  EXPECT_EQ(ui.DesignSize(), glm::vec2(0.f));  // read at the root's first frame
  app.Step(0.016f);
  EXPECT_EQ(ui.DesignSize(), glm::vec2(1080.f, 1920.f));
}

TEST_F(UIManagerTest, TheLoginPanelWiresItsButtonOnceAndShowsTheChatOnSuccess) {
  auto* login = dynamic_cast<ViewLogin*>(Open(UiPanel::Login));
  ASSERT_NE(login, nullptr);
  // These members are filled from the panel's layout, so a null here points to the layout and not
  // to the login logic.
  ASSERT_TRUE(login->InputName && login->InputPw && login->BtnOK && login->ObjChat);
  login->InputName->SetText("ada");
  login->InputPw->SetText("secret-pw");
  login->OnEnter();  // entering again adds no second listener
  // Drops lines logged while opening, so the exact comparison below sees the click alone.
  logs.Clear();
  login->BtnOK->onClick.Invoke();
  // The whole log must be this one line: a listener added twice would give "ada" twice.
  EXPECT_EQ(logs.Texts(), std::vector<std::string>{"ada"});
  EXPECT_FALSE(logs.Contains("secret-pw"));
  // The click alone does not reveal the chat; that waits for OnLoginSuc, which hides the login
  // panel and shows the chat object.
  EXPECT_FALSE(login->ObjChat->ActiveSelf());
  login->OnLoginSuc();
  EXPECT_FALSE(login->GetNode().ActiveSelf());
  EXPECT_TRUE(login->ObjChat->ActiveSelf());
}

TEST_F(UIManagerTest, FailuresAreLoggedAndPlaceNothing) {
  using engine::log::Level;
  ui.CloseUI(nullptr);
  EXPECT_TRUE(logs.Has(Level::Error, "Error:CloseUI input is null"));

  Ref<BasePanel> gone = Open(UiPanel::GameSucess);
  // DestroyImmediate acts at once, so no frame step is needed before the dead Ref is passed on.
  // CloseUI then treats it like a null panel.
  engine::DestroyImmediate(gone->GetNode());
  logs.Clear();
  ui.CloseUI(gone);
  EXPECT_TRUE(logs.Has(Level::Error, "Error:CloseUI input is null"));

  // Configured panels have the values 0 to 6, so 7 is the first without an entry.
  ui.OpenUI(static_cast<UiPanel>(7));
  EXPECT_TRUE(logs.Has(Level::Error, "Error:can't get UIInfo : 7"));

  bool called = false;
  // A layout that loads and instantiates but has no panel component, so the failure comes after a
  // node already exists and that node has to be removed again.
  Write("Prefabs/UI/NoPanel.json", R"({"name": "NoPanel", "components": [{"type": "UINode"}]})");
  ui.Loader().Load({UIType::FullScreen, "NoPanel", true, false}, [&](BasePanel*) { called = true; });
  EXPECT_TRUE(logs.Has(Level::Error, "Error:UI don't have BasePanel"));
  EXPECT_EQ(scene.Find("NoPanel"), nullptr);  // the stray instance is not left behind
  ui.Loader().Load({UIType::FullScreen, "NoSuchPanel", true, false}, [&](BasePanel*) { called = true; });
  EXPECT_TRUE(logs.Has(Level::Error, "Error:load error:Prefabs/UI/NoSuchPanel"));
  // Neither failure reaches the callback, so a caller of Load is not handed a null panel in these
  // cases.
  EXPECT_FALSE(called);

  // A missing info or panel is refused quietly.
  const UIInfo info{UIType::FullScreen, "x", true, false};
  logs.Clear();
  root->AddUI(nullptr, nullptr);
  root->AddUI(&info, nullptr);
  EXPECT_EQ(logs.Count(Level::Error), 0u);
  EXPECT_TRUE(PanelsOn(UIType::FullScreen).empty());
}

TEST_F(UIManagerTest, ATypeWithoutALayerIsLoggedByName) {
  Node& n = scene.CreateNode("bare");
  auto& bare = n.AddComponent<UINodeRoot>();
  // Only one of the layers is assigned, before Init runs, which leaves MsgBox without a node.
  bare.FullScreenLayer = root->FullScreenLayer;
  bare.Init();
  EXPECT_EQ(bare.GetNode(UIType::MsgBox), nullptr);
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:node is null by type = MsgBox"));
  EXPECT_NE(bare.GetNode(UIType::FullScreen), nullptr);
}

// Without a bound root (a fresh scene; the fixture's root is gone with its own).
TEST(UIManagerUnboundTest, OpeningWithoutARootIsLoggedAndBuildsNothing) {
  Orvex::Config::UiCfg::Load();
  sftest::TempPrefs prefs;
  engine::log::Capture logs;
  {
    // This inner app owns the scene of the bound root. At the end of the block both are gone,
    // while the UIManager singleton lives on.
    engine::App first;
    Orvex::Manager::UI::RegisterFrameworkUITypes();
    auto prefab = engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot");
    UIManager::Ins().BindRoot(engine::Instantiate(prefab)->GetComponent<UINodeRoot>());
  }
  engine::App app;
  // The manager has to notice that its root died with the scene and report null, not a stale
  // pointer.
  EXPECT_EQ(UIManager::Ins().NodeRoot(), nullptr);
  UIManager::Ins().OpenUI(UiPanel::GameFail);
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:OpenUI without a bound UINodeRoot : GameFail"));
  // The missing root is detected before the panel is instantiated, so no orphan node is left in
  // the scene.
  EXPECT_EQ(app.GetScene().Find("GameFail"), nullptr);
}

}  // namespace

namespace {

// Every configured panel has a layout that opens on its layer with the panel kind it needs.
TEST_F(UIManagerTest, EveryConfiguredPanelOpensFromItsLayout) {
  // The bound is the last panel value written out by hand; a newly configured panel is covered
  // only once it is raised.
  for (int value = 0; value <= 6; ++value) {
    const auto panel = static_cast<UiPanel>(value);
    SCOPED_TRACE(Orvex::Manager::UI::ToString(panel));
    const UIInfo info = *Orvex::Config::UiCfg::GetUIInfo(panel);
    // Cleared per panel, so the counts below belong to the one named by the trace.
    logs.Clear();
    BasePanel* opened = Open(panel);
    ASSERT_NE(opened, nullptr) << engine::Resources::LastError();
    EXPECT_EQ(opened->Info().Url, info.Url);
    // Compares two truth values and so checks both ways: a panel on the message box layer must be
    // a BaseMsgBox, and a panel on another layer must not be.
    EXPECT_EQ(dynamic_cast<BaseMsgBox*>(opened) != nullptr, info.UiT == UIType::MsgBox);
    EXPECT_EQ(logs.Count(engine::log::Level::Error), 0u);
    EXPECT_EQ(logs.Count(engine::log::Level::Warning), 0u);  // pictures and clips all found
  }
}

}  // namespace

namespace {

// A scene reload takes the layer root, the holder and the parked panels with it; the next
// scene's root binds and its panels are made afresh.
TEST_F(UIManagerTest, AReloadedSceneBindsItsOwnRootAndMakesFreshPanels) {
  Ref<BasePanel> parked = Open(UiPanel::LevelMain);
  parked->Close();
  ASSERT_TRUE(ui.Loader().HasCached("levelMain"));
  // Destroys the parked panel along with the holder, so the loader has to forget it; a later open
  // would otherwise hand out a dead node.
  scene.Clear(false);
  EXPECT_FALSE(parked);
  EXPECT_EQ(ui.NodeRoot(), nullptr);

  // The member is renewed too, because the old pointer went with the cleared scene and Layer would
  // follow it.
  root = &BuildRoot();
  EXPECT_EQ(ui.NodeRoot(), root);
  BasePanel* fresh = Open(UiPanel::LevelMain);
  ASSERT_NE(fresh, nullptr);
  // Checks the ancestors as well: a panel can be active itself and still be hidden under an
  // inactive holder.
  EXPECT_TRUE(fresh->GetNode().ActiveInHierarchy());
  fresh->Close();
  EXPECT_EQ(fresh->GetNode().Parent(), ui.Loader().Root());
  // The holder is a new one in the current scene, made after the old one was destroyed with the
  // rest.
  EXPECT_EQ(ui.Loader().Root()->GetScene(), &scene);
}

}  // namespace
