#include "screens/ScreenTypes.h"

#include "ads/AdTypes.h"
#include "audio/AudioTypes.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Tweener.h"
#include "framework/UI/UITypes.h"
#include "screens/HudView.h"
#include "screens/Prop_View.h"
#include "screens/TweenHelpers.h"
#include "screens/UIMgr.h"

namespace {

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

}  // namespace

void RegisterScreenTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Orvex::Manager::UI::RegisterFrameworkUITypes();
  engine::render::RegisterRenderTypes();
  RegisterGameAudioTypes();
  RegisterAdTypes();

  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<UIMgr>("UIMgr")
      .Field("root", &UIMgr::root)
      .Field("LabelFps", &UIMgr::LabelFps);
  registry.Register<HudView>("HudView")
      .Field("TransPlayer", &HudView::TransPlayer);

  // Tween and effect helpers; opening and loop-flagged tweeners get theirs at creation.
  registry.Register<TweenLoop>("TweenLoop");
  registry.Register<TweenOpen>("TweenOpen");
  registry.Register<TweenMoveItem>("TweenMoveItem").Field("target", &TweenMoveItem::target);
  registry.Register<ParticleRootScale>("ParticleRootScale");
  registry.Register<Demo_control>("Demo_control").Field("anim", &Demo_control::anim);
  engine::StateBehaviourRegistry::Instance().Register<GameSucessAni>("GameSucessAni");
  engine::ui::Tweener::SetCreationHook(&AttachTweenHelpers);

  // Screens.
  RegisterToolItemFields(registry.Register<ToolItem>("ToolItem"));
  RegisterToolItemFields(registry.Register<ToolItemRun>("ToolItemRun"));
  RegisterToolItemFields(registry.Register<ToolItemShield>("ToolItemShield"));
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
}
