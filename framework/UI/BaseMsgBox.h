#pragma once
// A message-box panel: while it is shown, the framework's touch input is switched off.
#include "framework/UI/BasePanel.h"

class BaseMsgBox : public BasePanel {
 public:
  const char* TypeName() const override { return "BaseMsgBox"; }

  // Fills the parent, then turns the touch input off.
  void OnEnter() override;
  // Fills the parent again, then turns the touch input back on.
  void OnExit() override;
  // A box that goes away while shown (its scene is unloaded) gives the touch input back.
  void OnDestroy() override;

 private:
  bool _shown = false;
};
