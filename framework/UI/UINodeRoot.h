#pragma once
// The root of the panel layers: a full-screen layer and a message-box layer, and the design
// resolution of the UI scaler on its own node.
#include <map>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "framework/Manager/UI/UIInfo.h"
#include "framework/UI/BaseUIElement.h"
#include "framework/UI/UINode.h"

class UINodeRoot : public BaseUIElement {
 public:
  const char* TypeName() const override { return "UINodeRoot"; }

  // Maps each UIType to its layer.
  void Init();
  // Places a loaded panel on the layer of its type; a missing info or panel, or a type without
  // a layer, places nothing.
  void AddUI(const Orvex::Manager::UI::UIInfo* info, BasePanel* panel);
  // The layer for `uiType`; nullptr (logged "node is null by type = " + name) without one.
  UINode* GetNode(Orvex::Manager::UI::UIType uiType);

  // Copies the UI scaler's reference resolution on this node into DesignSize.
  void Start() override;

  engine::Ref<UINode> FullScreenLayer;
  engine::Ref<UINode> MsgBoxLayer;
  glm::vec2 DesignSize{0.f, 0.f};

 private:
  std::map<Orvex::Manager::UI::UIType, engine::Ref<UINode>> _dictNode;
};
