#pragma once
// A panel opened by the framework's UI manager: made from a UIInfo, entered when placed on its
// layer, exited when closed (then destroyed or parked for reuse, as its UIInfo says).
#include <any>

#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "framework/Manager/UI/UIInfo.h"
#include "framework/UI/BaseUIElement.h"

class BasePanel : public BaseUIElement {
 public:
  const char* TypeName() const override { return "BasePanel"; }

  const Orvex::Manager::UI::UIInfo& Info() const { return _info; }
  void SetInfo(const Orvex::Manager::UI::UIInfo& info) { _info = info; }
  void SetEnterData(std::any data) { _enterData = std::move(data); }
  const std::any& EnterData() const { return _enterData; }

  // Makes the panel fill its parent: both layout offsets (0, 0), local position 0, scale 1.
  virtual void OnEnter();
  virtual void OnPause() {}
  virtual void OnResume() {}
  virtual void OnExit() {}

  // Asks the UI manager to close this panel.
  void Close();

  // Between a close and the next time the panel is placed on a layer.
  bool IsClosed() const { return _closed; }
  void SetClosed(bool closed) { _closed = closed; }

  // The panel's rectangle layout (nullptr without one), looked up once.
  engine::ui::RectTransform* Rect();

 protected:
  Orvex::Manager::UI::UIInfo _info;
  engine::Ref<engine::ui::RectTransform> _rect;
  std::any _enterData;

 private:
  bool _closed = false;
};
