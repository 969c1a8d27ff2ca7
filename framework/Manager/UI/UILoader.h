#pragma once
// Makes panels from their templates (through LoaderManager) and parks closed panels that are
// kept for reuse, inactive, under a holder object named "UILoader" in the recycle holder.
//
// The park holds one panel per template name. When a kept panel is closed while another
// instance of the same template is already parked, the parked one stays and the newly closed
// one is destroyed.
#include <functional>
#include <map>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "framework/Manager/UI/UIInfo.h"

class BasePanel;

namespace Orvex::Manager::UI {

class UILoader {
 public:
  using CompleteDelegate = std::function<void(BasePanel* panel)>;

  // Creates the holder in the current scene (again later if that scene is gone).
  UILoader();

  // A parked panel of the template, or a new one made from it; `completeDelegate` gets it
  // before Load returns. Nothing is called back when the template is missing or has no panel.
  void Load(const UIInfo& uIInfo, const CompleteDelegate& completeDelegate);
  // The parked panel for `url`, active again and detached from the holder; nullptr if none.
  BasePanel* GetAndRemoveFromCache(const std::string& url);
  // Parks `panel` under `url`: under the holder, inactive.
  void AddCache(const std::string& url, BasePanel& panel);

  // The holder ("UILoader"), made when missing; nullptr without a scene.
  engine::Node* Root();
  // Whether a live panel is parked under `url`.
  bool HasCached(const std::string& url) const;

 private:
  std::map<std::string, engine::Ref<BasePanel>> _cacheDict;
  engine::Ref<engine::Node> _root;
};

}  // namespace Orvex::Manager::UI
