/*
 * Makes the game's components known to the engine by name and lists the members a layout can fill.
 * RegisterScreenTypes installs the tweener creation hook on every call, and once per process does
 * the rest: it plugs in the outlet through which game code opens the revive offer, calls the other
 * modules' registrations, then adds the screens and their helpers. Each field pairs a key with a
 * member pointer, so renaming a member in C++ leaves layouts intact as long as the key string
 * stays.
 */
#include "screens/ScreenTypes.h"

#include "ads/AdTypes.h"
#include "audio/AudioTypes.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Tweener.h"
#include "framework/UI/UITypes.h"
#include "framework/UI/UINodeRoot.h"
#include "game/Game.h"
#include "game/Outlets.h"
#include "game/play/PlayerCtrl.h"
#include "haptics/VibMgr.h"
#include "screens/GameVIew.h"
#include "screens/HudView.h"
#include "screens/MainView.h"
#include "screens/Revive_View.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "screens/Prop_View.h"
#include "screens/TweenHelpers.h"
#include "screens/UIMgr.h"

namespace {

// One list for the template and both live cell classes: the members belong to the base ToolItem,
// so their pointers fit a builder of any class derived from it. costGold, IsUse and propView are
// left out because Init and OnClick set them at run time. A widget added here also has to be added
// to ToolItem::Copy, which fills the live cells.
template <class T>
void RegisterToolItemFields(engine::ComponentTypeBuilder<T> b) {
  b.Field("btn", &ToolItem::btn)
      .Field("tx_gold", &ToolItem::tx_gold)
      .Field("textNum", &ToolItem::textNum)
      .Field("ObjNum", &ToolItem::ObjNum)
      .Field("ObjGoldLabel", &ToolItem::ObjGoldLabel)
      .Field("go_sign", &ToolItem::go_sign)
      .Field("paopao", &ToolItem::paopao)
      .Field("ImgLock", &ToolItem::ImgLock)
      .Field("InfoRoot", &ToolItem::InfoRoot);
}

// The game's screen outlet: the scene's screen manager, while there is one.
class ScreenOutlet final : public outlets::Screens {
 public:
  // Without a screen manager the call does nothing and the caller is not told, so no offer appears
  // and neither ReviveGame nor ToDied follows from it.
  void OpenRevive_View() override {
    if (UIMgr* screens = UIMgr::Instance()) screens->Open<Revive_View>();
  }
};

}  // namespace

// The hook is set before the early return on purpose: below it, a second call after an engine
// reset would leave new tweeners without their helpers.
void RegisterScreenTypes() {
  // The creation hook is engine state (a reset drops it): installed on every call.
  engine::ui::Tweener::SetCreationHook(&AttachTweenHelpers);
  static bool done = false;  // the types are registered once per process
  if (done) return;
  // Set before the work starts, so a registration that throws halfway is not tried again by a
  // later call.
  done = true;
  // Static because outlets::screens keeps its address after this function has returned.
  static ScreenOutlet outlet;
  outlets::screens = &outlet;
  Orvex::Manager::UI::RegisterFrameworkUITypes();
  engine::render::RegisterRenderTypes();
  RegisterGameAudioTypes();
  RegisterAdTypes();
  RegisterHaptics();

  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<UIMgr>("UIMgr")
      .Field("root", &UIMgr::root)
      .Field("LabelFps", &UIMgr::LabelFps);
  // The layout names only the node to follow; the element's own position is worked out from the
  // main camera after each frame's updates.
  registry.Register<HudView>("HudView")
      .Field("TransPlayer", &HudView::TransPlayer);

  // Tween and effect helpers; opening and loop-flagged tweeners get theirs at creation.
  registry.Register<TweenLoop>("TweenLoop");
  registry.Register<TweenOpen>("TweenOpen");
  // Takes its target from the layout, while the two helpers above are registered without fields.
  registry.Register<TweenMoveItem>("TweenMoveItem").Field("target", &TweenMoveItem::target);
  registry.Register<ParticleRootScale>("ParticleRootScale");
  registry.Register<Demo_control>("Demo_control").Field("anim", &Demo_control::anim);
  // Goes to the registry for state behaviours, not the component one, so it cannot be looked up as
  // a component of a node.
  engine::StateBehaviourRegistry::Instance().Register<GameSucessAni>("GameSucessAni");

  // Screens.
  RegisterToolItemFields(registry.Register<ToolItem>("ToolItem"));
  // Prop_View::Awake adds these two classes in code and fills them through Copy; the layout itself
  // carries plain ToolItem templates.
  RegisterToolItemFields(registry.Register<ToolItemRun>("ToolItemRun"));
  RegisterToolItemFields(registry.Register<ToolItemShield>("ToolItemShield"));
  // The keys ToolItemRun and ToolItemShield point at the templates. The live cells tool_run and
  // tool_shield are not listed, since Awake creates them; a template left unset gives a null cell,
  // which the shop skips.
  registry.Register<Prop_View>("Prop_View")
      .Field("BtnStart", &Prop_View::BtnStart)
      .Field("tx_totalGold", &Prop_View::tx_totalGold)
      .Field("ToolItemRun", &Prop_View::ToolItemRun)
      .Field("ToolItemShield", &Prop_View::ToolItemShield)
      .Field("newUser", &Prop_View::newUser)
      .Field("tips", &Prop_View::tips)
      .Field("btnVideo", &Prop_View::btnVideo)
      .Field("anim", &Prop_View::anim)
      .Field("anim_tools_text", &Prop_View::anim_tools_text)
      .Field("tool_run_video", &Prop_View::tool_run_video)
      .Field("tool_shield_video", &Prop_View::tool_shield_video)
      .Field("tx_tool_num_video", &Prop_View::tx_tool_num_video)
      .Field("anim_run", &Prop_View::anim_run)
      .Field("anim_shield", &Prop_View::anim_shield);

  registry.Register<Settings_View>("Settings_View")
      .Field("btnSound", &Settings_View::btnSound)
      .Field("btnVib", &Settings_View::btnVib)
      .Field("btnClose", &Settings_View::btnClose)
      .Field("btnHome", &Settings_View::btnHome)
      .Field("btnResume", &Settings_View::btnResume)
      .Field("btnPrivacy", &Settings_View::btnPrivacy)
      .Field("signSound", &Settings_View::signSound)
      .Field("signVib", &Settings_View::signVib)
      .Field("setting", &Settings_View::setting)
      .Field("pause", &Settings_View::pause);
  // Both labels show gold and have the same type, so swapping them would still compile:
  // tx_totalGold gets what the player owns, tx_gold the price of the revive.
  registry.Register<Revive_View>("Revive_View")
      .Field("btnGold", &Revive_View::btnGold)
      .Field("btnVideo", &Revive_View::btnVideo)
      .Field("btnSkip", &Revive_View::btnSkip)
      .Field("tx_totalGold", &Revive_View::tx_totalGold)
      .Field("tx_gold", &Revive_View::tx_gold);
  registry.Register<Settlement_View>("Settlement_View")
      .Field("tx_score", &Settlement_View::tx_score)
      .Field("home", &Settlement_View::home)
      .Field("btn_next", &Settlement_View::btn_next)
      .Field("tx_win", &Settlement_View::tx_win)
      .Field("tx_fail", &Settlement_View::tx_fail)
      .Field("winGo", &Settlement_View::winGo)
      .Field("failGo", &Settlement_View::failGo)
      .Field("effect", &Settlement_View::effect)
      .Field("btnVideo", &Settlement_View::btnVideo)
      .Field("tx_videoReward", &Settlement_View::tx_videoReward)
      .Field("tx_goldReward", &Settlement_View::tx_goldReward)
      .Field("effgold", &Settlement_View::effgold)
      .Field("infGo", &Settlement_View::infGo)
      .Field("tx_inf_score", &Settlement_View::tx_inf_score)
      .Field("tx_inf_maxScore", &Settlement_View::tx_inf_maxScore)
      .Field("tx_gold", &Settlement_View::tx_gold);
  // Widgets first, then the four tunables, whose defaults in the header (0.6, 0.05, 0.05 and
  // linear) hold unless a layout sets them. Run-time state such as curProcess and isStartGame is
  // not listed. Many entries are node references of one type, so a key paired with the wrong
  // member passes the compiler and shows up only on screen.
  registry.Register<GameVIew>("GameVIew")
      .Field("tx_score", &GameVIew::tx_score)
      .Field("go_comb", &GameVIew::go_comb)
      .Field("go_comboBg", &GameVIew::go_comboBg)
      .Field("btnStart", &GameVIew::btnStart)
      .Field("hurtEffect", &GameVIew::hurtEffect)
      .Field("newUser", &GameVIew::newUser)
      .Field("newUserBefore", &GameVIew::newUserBefore)
      .Field("newUserAfter", &GameVIew::newUserAfter)
      .Field("btnSkipNewUser", &GameVIew::btnSkipNewUser)
      .Field("process", &GameVIew::process)
      .Field("processT", &GameVIew::processT)
      .Field("btnAtk", &GameVIew::btnAtk)
      .Field("btnPause", &GameVIew::btnPause)
      .Field("tx_gold", &GameVIew::tx_gold)
      .Field("tx_level_title", &GameVIew::tx_level_title)
      .Field("tx_level", &GameVIew::tx_level)
      .Field("tool_shield", &GameVIew::tool_shield)
      .Field("tool_run", &GameVIew::tool_run)
      .Field("tool_shield_process", &GameVIew::tool_shield_process)
      .Field("tool_run_process", &GameVIew::tool_run_process)
      .Field("tool_shield_quan", &GameVIew::tool_shield_quan)
      .Field("tool_run_quan", &GameVIew::tool_run_quan)
      .Field("tool_shield_eff", &GameVIew::tool_shield_eff)
      .Field("tool_run_eff", &GameVIew::tool_run_eff)
      .Field("bloods", &GameVIew::bloods)
      .Field("byHurt", &GameVIew::byHurt)
      .Field("infGo", &GameVIew::infGo)
      .Field("inf_tx_reward", &GameVIew::inf_tx_reward)
      .Field("inf_tx_score", &GameVIew::inf_tx_score)
      .Field("btn_fight", &GameVIew::btn_fight)
      .Field("btn_jump", &GameVIew::btn_jump)
      .Field("btn_newUser_fight", &GameVIew::btn_newUser_fight)
      .Field("btn_newUser_jump", &GameVIew::btn_newUser_jump)
      .Field("tx_time", &GameVIew::tx_time)
      .Field("time_process", &GameVIew::time_process)
      .Field("go_addTime", &GameVIew::go_addTime)
      .Field("tx_addTime", &GameVIew::tx_addTime)
      .Field("scaleP", &GameVIew::scaleP)
      .Field("changeSmallTime", &GameVIew::changeSmallTime)
      .Field("changeNormalTime", &GameVIew::changeNormalTime)
      .Field("changeEase", &GameVIew::changeEase);
  // GameCfg needs a setter because the layout holds a path while the member holds the loaded
  // asset; SetGameCfgPath does the loading, and an empty path leaves it null. Each entry of
  // lvlItems is read by the FieldCodec for LVLItem, so a misspelt key inside a cell raises a
  // LoadError.
  registry.Register<MainView>("MainView")
      .Field("player", &MainView::player)
      .Field("btnStart", &MainView::btnStart)
      .Field("btnInf", &MainView::btnInf)
      .Field("btnSetting", &MainView::btnSetting)
      .Field("BtnCasualGameGo", &MainView::BtnCasualGameGo)
      .Field("BtnCasualGame", &MainView::BtnCasualGame)
      .Field("CasualGameGuidanceGo", &MainView::CasualGameGuidanceGo)
      .Field("GuideHandGo", &MainView::GuideHandGo)
      .Field("lvlItems", &MainView::lvlItems)
      .Field("tx_gold", &MainView::tx_gold)
      .Field("black", &MainView::black)
      .Setter<std::string>("GameCfg", [](MainView& m, const std::string& path) { m.SetGameCfgPath(path); })
      .Field("btnVib", &MainView::btnVib)
      .Field("vibSign", &MainView::vibSign)
      .Field("tool_shield", &MainView::tool_shield)
      .Field("gold_total", &MainView::gold_total)
      .Field("isCanClick_Shield", &MainView::isCanClick_Shield)
      .Field("m_CasualGameName", &MainView::m_CasualGameName);
  // Not a screen, but its UIRoot reference is filled from the layout in the same way.
  registry.Register<Game>("Game").Field("UIRoot", &Game::UIRoot);
}
