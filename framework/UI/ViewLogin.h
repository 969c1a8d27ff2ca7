#pragma once
// A sign-in panel: name and password fields and an OK button; shows its chat object once the
// sign-in succeeds.
#include "engine/core/Node.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "framework/UI/BasePanel.h"

class ViewLogin : public BasePanel {
 public:
  const char* TypeName() const override { return "ViewLogin"; }

  // Fills the parent and wires BtnOK to OnBtnOK (once, however often the panel is entered).
  void OnEnter() override;
  void OnPause() override { BasePanel::OnEnter(); }
  void OnResume() override { BasePanel::OnEnter(); }
  void OnExit() override { BasePanel::OnEnter(); }

  // Writes the entered name to the log (never the password).
  void OnBtnOK();
  // Hides the panel and shows ObjChat.
  void OnLoginSuc();

  engine::Ref<engine::ui::InputField> InputName;
  engine::Ref<engine::ui::InputField> InputPw;
  engine::Ref<engine::ui::Button> BtnOK;
  engine::Ref<engine::Node> ObjChat;

 private:
  engine::Ref<engine::ui::Button> _wired;
  int _listener = 0;
};
