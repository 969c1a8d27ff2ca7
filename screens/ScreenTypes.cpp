#include "screens/ScreenTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "framework/UI/UITypes.h"
#include "screens/HudView.h"
#include "screens/UIMgr.h"

void RegisterScreenTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Orvex::Manager::UI::RegisterFrameworkUITypes();
  engine::render::RegisterRenderTypes();

  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<UIMgr>("UIMgr")
      .Field("root", &UIMgr::root)
      .Field("LabelFps", &UIMgr::LabelFps);
  registry.Register<HudView>("HudView")
      .Field("TransPlayer", &HudView::TransPlayer);
}
