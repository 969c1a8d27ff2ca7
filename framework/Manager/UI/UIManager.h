#pragma once
// Opens the panels of the UI configuration on the bound layer root and closes them, destroying
// them or parking them for reuse as their UIInfo says.
#include <any>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "framework/Extends/Singleton.h"
#include "framework/Manager/UI/UILoader.h"
#include "framework/Manager/UI/UiPanel.h"

class BasePanel;
class UINodeRoot;

namespace Orvex::Manager::UI {

class UIManager : public Extends::Singleton<UIManager> {
 public:
  UIManager() = default;

  // Binds the layer root and calls its Init; ignored while a bound root is alive (a root gone
  // with its scene can be replaced by the next scene's).
  void BindRoot(UINodeRoot* nodeRoot);
  // The bound root's design resolution; (0, 0) without a root.
  glm::vec2 DesignSize() const;
  // Opens a panel and hands it `data`; done before returning. Without a bound root nothing opens
  // (logged).
  void OpenUI(UiPanel uiPanel, std::any data = {});
  // Exits the panel, then destroys it or parks it. A null or destroyed panel is logged
  // "CloseUI input is null".
  void CloseUI(engine::Ref<BasePanel> panel);

  UINodeRoot* NodeRoot() const { return _uiNodeRoot.Get(); }
  UILoader& Loader() { return _loader; }

 private:
  engine::Ref<UINodeRoot> _uiNodeRoot;
  UILoader _loader;
};

}  // namespace Orvex::Manager::UI
